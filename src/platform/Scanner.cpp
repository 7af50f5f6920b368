/*
 * Keeps one file-wide pointer to an installed scanner; instance() prefers it over the platform
 * back-end, and ScannerScope saves that pointer and puts it back.
 */
#include "platform/Scanner.h"

namespace platform {

namespace detail {
// Defined by the back-end of this platform.
Scanner &platformScanner();
}

namespace {
Scanner *g_installed = nullptr;
}

Scanner::~Scanner() = default;

Scanner &Scanner::instance()
{
    return g_installed ? *g_installed : detail::platformScanner();
}

void Scanner::setInstance(Scanner *scanner)
{
    g_installed = scanner;
}

// Nested scopes must end in reverse order of creation, or an earlier scope puts back a pointer
// that a later one replaced.
ScannerScope::ScannerScope(Scanner *scanner) : m_previous(g_installed)
{
    Scanner::setInstance(scanner);
}

ScannerScope::~ScannerScope()
{
    Scanner::setInstance(m_previous);
}

}  // namespace platform
