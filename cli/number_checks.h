#pragma once
// Checks for CLI11 options that take numbers, shared by the game's and the server's command
// lines (and the server's config file, which CLI11 reads through the same options). CLI11's
// own range checks report a value that is no number at all as out of range ("Value abc not in
// range 1 to 4095"); these run first and say what is wrong with it.

#include <CLI/CLI.hpp>

#include <cstdint>
#include <string>

namespace checks {

namespace detail {
template <class T>
CLI::Validator readsAs(const std::string& what) {
  return CLI::Validator(
      [what](std::string& value) -> std::string {
        T parsed{};
        if (CLI::detail::lexical_cast(value, parsed)) return {};
        return "'" + value + "' is not " + what;
      },
      "", "");
}
}  // namespace detail

// Whole numbers (digits, optionally signed): "--frames: 'abc' is not a whole number".
inline const CLI::Validator kWholeNumber = detail::readsAs<int64_t>("a whole number");
// Any decimal number: "--idle-exit: 'soon' is not a number".
inline const CLI::Validator kNumber = detail::readsAs<double>("a number");

}  // namespace checks
