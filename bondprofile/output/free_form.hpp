// Free-form numbers for the output files: the shortest text that reads back
// to the same value (float for distances, double for values), independent
// of the locale.
#pragma once

#include <charconv>
#include <string>

namespace bondprofile {

// Appends the shortest text of value at out; returns the end. out must
// have room for 32 characters.
template <typename T>
char* put_free_form(char* out, T value) {
    return std::to_chars(out, out + 32, value).ptr;
}

template <typename T>
std::string free_form(T value) {
    char buffer[32];
    return std::string(buffer, put_free_form(buffer, value));
}

}  // namespace bondprofile
