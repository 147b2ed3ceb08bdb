// Fuzzes the number parser and printer: a text that parses prints as a
// number that parses back to within half a unit of the sixth decimal; the
// value an expression's form is chosen by is the double strtod reads.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "morph/number.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace scenetween;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  double v;
  char printed[number_text_max];
  std::size_t n = format_token_number(text, printed);
  char buf[number_text_max];
  if (printed_token_number(text, buf) != std::string_view(printed, n)) __builtin_trap();
  // Both at once, with the text's second half as the other number.
  std::string_view half = text.substr(size / 2), as, bs;
  char a_buf[number_text_max], b_buf[number_text_max];
  printed_token_numbers(text, a_buf, half, b_buf, as, bs);
  if (as != std::string_view(printed, n) || bs != printed_token_number(half, buf)) __builtin_trap();
  ExactNumber exact_form;
  if (!parse_number(text, v)) {
    if (n != 0) __builtin_trap();  // printed what does not parse
    if (exact_number(text, exact_form)) __builtin_trap();
    return 0;
  }
  // The value the expression's form is chosen by: strtod's, a zero's sign
  // as the expression writes it; false only below the normal doubles.
  if (!exact_number(text, exact_form)) __builtin_trap();
  double value, want = std::strtod(std::string(text).c_str(), nullptr);
  if (want == 0) want = exact_form.minus ? -0.0 : 0.0;
  if (exact_value(exact_form, text, value)) {
    if (std::memcmp(&value, &want, sizeof value) != 0) __builtin_trap();
  } else if (std::abs(want) >= 0x1p-1022) {
    __builtin_trap();
  }
  if (detail::printed_as_it_stands(text)) {
    double p = detail::printed_value(text.data(), text.size());
    if (std::memcmp(&p, &want, sizeof p) != 0) __builtin_trap();
  }
  // The token printer's fast path agrees with the exact printer.
  char exact[number_text_max];
  std::size_t m = format_number(v, exact);
  if (n == 0 || std::string_view(printed, n) != std::string_view(exact, m)) __builtin_trap();
  double back;
  if (!parse_number(std::string_view(printed, n), back)) __builtin_trap();
  // Half a unit of the sixth decimal, plus the rounding of back itself.
  double tolerance = 0.5e-6 + std::abs(v) * 4e-16;
  if (!(std::abs(back - v) <= tolerance)) __builtin_trap();
  return 0;
}
