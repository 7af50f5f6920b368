#pragma once

#include <QString>
#include <exception>

namespace util {

// The text the user sees for an error: our own errors' Slovak message, a standard one's
// what(), "Neznáma chyba" for anything else (or no error at all).
QString errorText(std::exception_ptr error);
// The same for the exception being handled; call it inside a catch block.
inline QString currentErrorText() { return errorText(std::current_exception()); }

}  // namespace util
