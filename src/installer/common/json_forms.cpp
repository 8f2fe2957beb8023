/*
 * Renders JSON by hand, recursively, so that each output form can set its own indent, item
 * separator and ASCII escaping. write_value dispatches on the value's kind. Objects and arrays go
 * through write_container, which places separators and line breaks; strings go through the library
 * dumper with escaping; other scalars use the library's plain dump. Object members keep insertion
 * order because Json is ordered_json.
 */
#include "common/json_forms.h"


namespace tavimor {

namespace {

struct Form {
  int indent;  // negative: one line
  bool ascii;
  // This separator is used only in the one-line form; the indented form always uses "," followed
  // by a line break.
  const char* item_separator;
};

void write_value(std::string& out, const Json& value, const Form& form, int depth);

void write_break(std::string& out, const Form& form, int depth) {
  if (form.indent < 0) return;
  out += '\n';
  // With indent 2 at depth 3, this writes a newline and six spaces.
  out.append(static_cast<std::size_t>(form.indent * depth), ' ');
}

void write_string(std::string& out, const std::string& text, const Form& form) {
  // Invalid UTF-8 from outside is replaced rather than allowed to abort a report.
  out += Json(text).dump(-1, ' ', form.ascii, Json::error_handler_t::replace);
}

template <typename Items, typename WriteItem>
void write_container(std::string& out, const Items& items, char open, char close, const Form& form,
                     int depth, WriteItem write_item) {
  out += open;
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += form.indent < 0 ? form.item_separator : ",";
    first = false;
    write_break(out, form, depth + 1);
    write_item(item);
  }
  // An empty container gets no break, so it renders as {} or [] even in the indented form.
  if (!first) write_break(out, form, depth);
  out += close;
}

void write_value(std::string& out, const Json& value, const Form& form, int depth) {
  if (value.is_object()) {
    write_container(out, value.items(), '{', '}', form, depth, [&](const auto& member) {
      write_string(out, member.key(), form);
      // The key separator is ": " in every form.
      out += ": ";
      write_value(out, member.value(), form, depth + 1);
    });
  } else if (value.is_array()) {
    write_container(out, value, '[', ']', form, depth,
                    [&](const Json& item) { write_value(out, item, form, depth + 1); });
  } else if (value.is_string()) {
    write_string(out, value.get_ref<const std::string&>(), form);
  } else {
    // Numbers, booleans and null use the library's own text, unaffected by the form.
    out += value.dump();
  }
}

std::string render(const Json& value, const Form& form) {
  std::string out;
  write_value(out, value, form, 0);
  return out;
}

}  // namespace

std::string report_text(const Json& value) { return proof_text(value) + "\n"; }

std::string proof_text(const Json& value) { return render(value, {2, true, ", "}); }

std::string compact_text(const Json& value) { return render(value, {-1, true, ", "}); }

std::string request_body(const Json& value) { return render(value, {-1, false, ", "}); }

std::optional<Json> parse_json(std::string_view bytes) {
  // The false argument turns off exceptions: a parse error yields a discarded value instead, which
  // is checked below.
  Json value = Json::parse(bytes, nullptr, false);
  if (value.is_discarded()) return std::nullopt;
  return value;
}

}  // namespace tavimor
