/*
 * Converts the gateway's settings between three shapes: the readable text, a SetupConfig in memory
 * and fixed-size records. Two tables tie each text key to its record offset and its settings
 * member, and the same tables drive parsing, printing, encoding and decoding. Parsing goes line by
 * line through SetupTextParser, which gathers a service on the side and appends it only when the
 * next section line or the end of the text closes it. The service class is a number rather than
 * text, so it has its own code beside each loop over the service table.
 */
#include "tools/setup_text.h"

#include <cstdio>
#include <cstring>

#include "dos/endian.h"
#include "lib/setup_store.h"
#include "lib/strutil.h"

namespace faxgate::tools {

namespace {

// What a value must look like.
enum class Check { kText, kNumber, kIncomingFaxTo, kType, kName };

// The member pointer lets one loop reach any string of a settings struct as settings.*f.member. A
// field that is not a std::string cannot go in such a table.
template <class Settings>
struct Field {
  const char* key;
  size_t offset;
  std::string Settings::*member;
  Check check;
};

// The order here is the order in which FormatSetupText prints the keys. The place in the record
// comes from the offset alone, so moving a row changes the text but not the file.
constexpr Field<AdminSettings> kAdminFields[] = {
    {"administrator", admin::kAdministrator, &AdminSettings::administrator, Check::kText},
    {"incoming_fax_to", admin::kIncomingFaxTo, &AdminSettings::incoming_fax_to,
     Check::kIncomingFaxTo},
    {"printer_driver", admin::kPrinterDriver, &AdminSettings::printer_driver, Check::kText},
    {"watchdog_minutes", admin::kWatchdogMinutes, &AdminSettings::watchdog_minutes, Check::kNumber},
};

// The class word sits between type and fax number in the text form; it is
// not a text field and is handled on its own.
constexpr Field<ServiceSettings> kServiceFields[] = {
    {"name", service::kName, &ServiceSettings::name, Check::kName},
    {"type", service::kTypeText, &ServiceSettings::type, Check::kType},
    {"fax_number", service::kFaxNumber, &ServiceSettings::fax_number, Check::kText},
    {"max_attempts", service::kMaxAttempts, &ServiceSettings::max_attempts, Check::kNumber},
    {"dial_prefix", service::kDialPrefix, &ServiceSettings::dial_prefix, Check::kText},
    {"voice_number", service::kVoiceNumber, &ServiceSettings::voice_number, Check::kText},
    {"cover_top", service::kCoverTop, &ServiceSettings::cover_top, Check::kText},
    {"cover_bottom", service::kCoverBottom, &ServiceSettings::cover_bottom, Check::kText},
};
constexpr const char kClassKey[] = "class";

// Leaves one byte of the field beyond the longest value, so an 80-byte field takes 79 characters.
constexpr size_t kMaxValue = kSetupTextWidth - 1;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The result is a view into the caller's text, not a copy. A string of nothing but blanks comes
// back empty.
std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// A decimal number as the readers convert it: optional leading blanks (a
// quoted value can keep them), optional sign, digits, and a value a 16-bit
// field can hold.
bool IsNumber(std::string_view s, long* value) {
  size_t i = 0;
  while (i < s.size() && IsBlank(s[i])) ++i;
  bool negative = false;
  // Steps past either sign but notes only the minus. A lone "-" then stands at the end of the text
  // and is refused by the next check.
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  if (i == s.size()) return false;
  long v = 0;
  for (; i < s.size(); ++i) {
    if (s[i] < '0' || s[i] > '9') return false;
    v = v * 10 + (s[i] - '0');
    // The limit is 32768 and not 32767 because the sign is applied later and -32768 is valid.
    // Stopping here also keeps v small, so a long row of digits cannot overflow it.
    if (v > 32768) return false;
  }
  if (negative) v = -v;
  // Tells the two signs apart at the edge: "-32768" has become negative and passes, "32768" is
  // refused.
  if (v > 32767) return false;
  *value = v;
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The value after '=': plain (already trimmed) or in double quotes.
bool DecodeValue(std::string_view raw, std::string* value, std::string* why) {
  value->clear();
  // A plain value is taken literally: a backslash or a later quote in it means nothing special, so
  // a\nb stays four characters.
  if (raw.empty() || raw.front() != '"') {
    value->assign(raw);
    return true;
  }
  size_t i = 1;
  // Escaped quotes are consumed inside the body, so the loop stops only at a quote that closes the
  // value, or at the end of the text.
  for (; i < raw.size() && raw[i] != '"'; ++i) {
    char c = raw[i];
    if (c != '\\') {
      value->push_back(c);
      continue;
    }
    // A backslash as the very last character leaves i at the end, which is then reported as a
    // missing closing quote.
    if (++i == raw.size()) break;
    switch (raw[i]) {
      case '"': value->push_back('"'); break;
      case '\\': value->push_back('\\'); break;
      case 'n': value->push_back('\n'); break;
      case 'r': value->push_back('\r'); break;
      case 't': value->push_back('\t'); break;
      case 'x': {
        // A digit beyond the end counts as -1, just like a character that is no hex digit, so
        // "\x4" fails the same test as "\xZZ".
        int hi = i + 1 < raw.size() ? HexDigit(raw[i + 1]) : -1;
        int lo = i + 2 < raw.size() ? HexDigit(raw[i + 2]) : -1;
        // \x00 is refused too, so an escape cannot put a zero byte into a value.
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) {
          *why = "bad \\x escape";
          return false;
        }
        // For \x41 this is 4 * 16 + 1 = 65, the letter A. Adding 2 to i leaves it on the last
        // digit, and the loop's own step moves past it.
        value->push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        break;
      }
      default: *why = std::string("unknown escape \\") + raw[i]; return false;
    }
  }
  if (i >= raw.size()) {
    *why = "missing closing quote";
    return false;
  }
  // Here i is at the closing quote, which must be the last character. The caller has trimmed the
  // blanks, so anything left is real text; a '#' comment cannot follow a value on its line.
  if (i + 1 != raw.size()) {
    *why = "text after closing quote";
    return false;
  }
  return true;
}

// True for values that DecodeValue would not give back from their plain form: blanks at the ends
// would be trimmed, a leading quote would open a quoted value, and a newline would split the line.
// Quotes and backslashes further in are harmless in a plain value. An empty value is printed as
// nothing at all.
bool NeedsQuotes(std::string_view v) {
  if (v.empty()) return false;
  if (IsBlank(v.front()) || IsBlank(v.back()) || v.front() == '"') return true;
  // Unsigned, so that bytes from 0x80 up are not taken for negative numbers below 0x20.
  for (unsigned char c : v) {
    if (c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

// The reverse of DecodeValue. Escapes appear only inside quotes: a\b is written as it is, but with
// a blank in front it becomes " a\\b" in quotes.
std::string EncodeValue(std::string_view v) {
  if (!NeedsQuotes(v)) return std::string(v);
  std::string out = "\"";
  for (unsigned char c : v) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          char hex[8];
          // Two digits even for small values, because DecodeValue reads exactly two: byte 1
          // becomes \x01.
          std::snprintf(hex, sizeof hex, "\\x%02X", c);
          out += hex;
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
  }
  out += '"';
  return out;
}

// For messages only; unlike EncodeValue it escapes nothing.
std::string Quoted(std::string_view s) { return "\"" + std::string(s) + "\""; }

// Checks a value against what its field takes; empty when it is fine.
std::string CheckValue(Check check, const char* key, const std::string& v) {
  // Measured after the escapes are decoded, so \x41 counts as one character.
  if (v.size() > kMaxValue) {
    return "value of " + Quoted(key) + " longer than " + std::to_string(kMaxValue) + " characters";
  }
  long number;
  switch (check) {
    case Check::kText: break;
    case Check::kNumber:
      // An empty number is accepted and stays empty. The converted number is dropped, because the
      // settings keep the text as typed.
      if (!v.empty() && !IsNumber(v, &number))
        return Quoted(key) + " is not a number from -32768 to 32767: " + v;
      break;
    case Check::kIncomingFaxTo:
      if (!v.empty() && !EqualsIgnoreCase(v, "Administrator") && !EqualsIgnoreCase(v, "Printer") &&
          !EqualsIgnoreCase(v, "Both"))
        return "bad incoming_fax_to " + Quoted(v) + " (Administrator, Printer or Both)";
      break;
    case Check::kType:
      // An empty type is refused here as well, since ClassOfType gives -1 for it.
      if (ClassOfType(v) < 0) return "bad type " + Quoted(v) + " (EMS, FAX or TLX)";
      break;
    case Check::kName:
      if (v.empty()) return "empty service name";
      if (v.size() > kMaxServiceName)
        return "service name " + Quoted(v) + " longer than " + std::to_string(kMaxServiceName) +
               " characters";
      break;
  }
  return "";
}

std::string LineError(int line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

// Parser state of the [service] section being read.
struct OpenService {
  ServiceSettings settings;
  int line = 0;  // of its "[service]"
  // Needed because service_class starts at 0, which is also a valid class: the value alone cannot
  // show whether the text gave one.
  bool has_class = false;
  // The keys accepted so far, used to refuse a repeated key and to find a missing one.
  std::vector<std::string> keys;
};

// The keys of a section may come in any order, so what is missing can only be judged once the
// section ends. Errors therefore name the line of its "[service]", not the line being read.
bool FinishService(OpenService* open, SetupConfig* config, std::string* error) {
  ServiceSettings& s = open->settings;
  auto given = [&](const char* key) {
    for (const std::string& k : open->keys)
      if (k == key) return true;
    return false;
  };
  if (!given("name")) {
    *error = LineError(open->line, "[service] without a name");
    return false;
  }
  if (!given("type")) {
    *error = LineError(open->line, "[service] without a type");
    return false;
  }
  // The type was checked when its key was read, so this cannot give -1. A FAX service without a
  // class line gets 2.
  if (!open->has_class) s.service_class = ClassOfType(s.type);
  // The gateway's callers have room for 24 services of one class.
  size_t same = 0;
  // Counts by class, not by type: a service of type TLX with "class = 2" takes one of the FAX
  // places.
  for (const ServiceSettings& other : config->services)
    if (other.service_class == s.service_class) ++same;
  if (same >= kMaxServices) {
    *error = LineError(open->line, "more than " + std::to_string(kMaxServices) +
                                       " services of class " + std::to_string(s.service_class));
    return false;
  }
  config->services.push_back(s);
  return true;
}

// The setup text read line by line: which section is open, and the keys
// each has given.
struct SetupTextParser {
  enum class Section { kNone, kAdmin, kService };

  SetupConfig result;
  Section section = Section::kNone;
  bool had_admin = false;
  // Kept for the whole text, as [admin] may appear only once; the keys of a service start afresh
  // with each section.
  std::vector<std::string> admin_keys;
  OpenService service;

  // One line of the text; false with *error naming the line.
  bool TakeLine(std::string_view line, int line_number, std::string* error) {
    // Drops the carriage return of a CR LF line end. It must go before Trim, which removes only
    // spaces and tabs and would stop at it.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = Trim(line);
    if (line.empty() || line.front() == '#') return true;
    if (line.front() == '[') return OpenSection(line, line_number, error);
    std::string problem = KeyLine(line);
    if (problem.empty()) return true;
    *error = LineError(line_number, problem);
    return false;
  }

  // The end of the text closes the open [service].
  bool Finish(std::string* error) {
    // With no section or [admin] open there is nothing to close and this succeeds, so a text
    // without any section parses to an empty configuration.
    return section != Section::kService || FinishService(&service, &result, error);
  }

  bool OpenSection(std::string_view line, int line_number, std::string* error) {
    // The line is not empty here, and a lone "[" fails this test, so at least two characters
    // remain for the substr below.
    if (line.back() != ']') {
      *error = LineError(line_number, "bad section line " + std::string(line));
      return false;
    }
    // Blanks inside the brackets are dropped, so "[ admin ]" works. The name itself must be in
    // small letters.
    std::string_view name = Trim(line.substr(1, line.size() - 2));
    // The previous service has to be stored before a new one overwrites it below.
    if (!Finish(error)) return false;
    if (name == "admin") {
      if (had_admin) {
        *error = LineError(line_number, "second [admin] section");
        return false;
      }
      had_admin = true;
      section = Section::kAdmin;
    } else if (name == "service") {
      // A fresh object clears the values, keys and has_class of the previous service. Otherwise
      // its keys would count as given twice and its values would carry over.
      service = OpenService();
      service.line = line_number;
      section = Section::kService;
    } else {
      *error = LineError(line_number, "unknown section [" + std::string(name) + "]");
      return false;
    }
    return true;
  }

  // "key = value" in the open section; empty when taken, else the problem.
  std::string KeyLine(std::string_view line) {
    // Splits at the first '=', so a value may contain further ones.
    size_t eq = line.find('=');
    if (eq == std::string_view::npos) return "expected \"key = value\" or \"[section]\"";
    std::string key(Trim(line.substr(0, eq)));
    std::string value, why;
    if (!DecodeValue(Trim(line.substr(eq + 1)), &value, &why)) {
      return "value of " + Quoted(key) + ": " + why;
    }
    if (section == Section::kNone) return Quoted(key) + " outside a section";
    std::vector<std::string>& seen = section == Section::kAdmin ? admin_keys : service.keys;
    for (const std::string& k : seen)
      if (k == key) return Quoted(key) + " given twice";
    bool known = false;
    // The setters return an empty problem for an unknown key too; known is what tells it from an
    // accepted one.
    std::string problem =
        section == Section::kAdmin ? SetAdminKey(key, value, &known) : SetServiceKey(key, value, &known);
    if (!known) {
      return "unknown key " + Quoted(key) + " in [" +
             (section == Section::kAdmin ? "admin" : "service") + "]";
    }
    if (problem.empty()) seen.push_back(key);
    return problem;
  }

  std::string SetAdminKey(const std::string& key, const std::string& value, bool* known) {
    std::string problem;
    for (const auto& f : kAdminFields) {
      if (key != f.key) continue;
      *known = true;
      problem = CheckValue(f.check, f.key, value);
      if (problem.empty()) result.admin.*f.member = value;
    }
    return problem;
  }

  std::string SetServiceKey(const std::string& key, const std::string& value, bool* known) {
    std::string problem;
    for (const auto& f : kServiceFields) {
      if (key != f.key) continue;
      *known = true;
      problem = CheckValue(f.check, f.key, value);
      if (problem.empty()) service.settings.*f.member = value;
    }
    if (key != kClassKey) return problem;
    *known = true;
    // Only these one-character texts pass, which makes value[0] - '0' below a correct conversion;
    // "02" is refused.
    if (value != "0" && value != "1" && value != "2") return "bad class " + Quoted(value) + " (0, 1 or 2)";
    service.settings.service_class = value[0] - '0';
    service.has_class = true;
    return "";
  }
};

}  // namespace

int ClassOfType(std::string_view type) {
  if (EqualsIgnoreCase(type, "EMS")) return kClassEms;
  if (EqualsIgnoreCase(type, "TLX")) return kClassTlx;
  if (EqualsIgnoreCase(type, "FAX")) return kClassFax;
  return -1;
}

// Stops at the first error. The parser works on its own copy and *config is assigned only at the
// end, so a failed parse leaves it untouched.
int ParseSetupText(std::string_view text, SetupConfig* config, std::string* error) {
  SetupTextParser parser;
  int line_number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    // Without a newline end is npos and substr takes the rest, so a last line without a line end
    // is still read.
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++line_number;
    if (!parser.TakeLine(line, line_number, error)) return -1;
  }
  // No section line follows the last service, so it is checked and stored here.
  if (!parser.Finish(error)) return -1;
  *config = std::move(parser.result);
  return 0;
}

std::string FormatSetupText(const SetupConfig& config) {
  std::string out = "[admin]\n";
  // An empty value gives "dial_prefix =" with no blank after it, so each key of the table is
  // visible even when unset.
  auto put = [&out](const char* key, std::string_view value) {
    out += key;
    out += " =";
    if (!value.empty()) {
      out += ' ';
      out += EncodeValue(value);
    }
    out += '\n';
  };
  for (const auto& f : kAdminFields) put(f.key, config.admin.*f.member);
  for (const ServiceSettings& s : config.services) {
    out += "\n[service]\n";
    for (const auto& f : kServiceFields) {
      put(f.key, s.*f.member);
      // Prints a class only when the type does not imply it: FAX with class 2 gets no class line,
      // FAX with class 0 gets "class = 0" right below its type.
      if (f.member == &ServiceSettings::type && s.service_class != ClassOfType(s.type))
        put(kClassKey, std::to_string(s.service_class));
    }
  }
  return out;
}

AdminRecord EncodeAdminRecord(const AdminSettings& admin) {
  // Starts from zeros, so bytes that no table entry covers have a fixed value.
  AdminRecord record{};
  for (const auto& f : kAdminFields)
    dos::EncodeText(&record[f.offset], kSetupTextWidth, admin.*f.member);
  return record;
}

// Needs kAdminRecordSize readable bytes at record. The values are taken as they are; CheckValue
// applies only to the text form.
AdminSettings DecodeAdminRecord(const unsigned char* record) {
  AdminSettings admin;
  for (const auto& f : kAdminFields)
    admin.*f.member = dos::DecodeText(record + f.offset, kSetupTextWidth);
  return admin;
}

ServiceRecord EncodeServiceRecord(const ServiceSettings& s) {
  ServiceRecord record{};
  for (const auto& f : kServiceFields)
    dos::EncodeText(&record[f.offset], kSetupTextWidth, s.*f.member);
  dos::EncodeU16(&record[service::kClass], static_cast<uint16_t>(s.service_class));
  return record;
}

ServiceSettings DecodeServiceRecord(const unsigned char* record) {
  ServiceSettings s;
  for (const auto& f : kServiceFields)
    s.*f.member = dos::DecodeText(record + f.offset, kSetupTextWidth);
  // Taken from the record even when it disagrees with the type text, so that FormatSetupText can
  // show the difference.
  s.service_class = dos::DecodeU16(record + service::kClass);
  return s;
}

SetupHeader MakeSetupHeader() {
  SetupHeader header{};
  // The length leaves out the terminating zero. The banner must stay shorter than the header, with
  // a byte to spare for the mark that follows it.
  size_t n = std::strlen(kSetupBanner);
  std::memcpy(header.data(), kSetupBanner, n);
  // The DOS end-of-file character: TYPE shows the banner and stops here, before the binary part.
  header[n] = 0x1A;
  return header;
}

}  // namespace faxgate::tools
