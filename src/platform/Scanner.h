#pragma once

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>

// The three scanner calls the program uses, behind one interface: the TWAIN library on Windows,
// SANE elsewhere. Results follow the TWAIN library: 1 is success, anything else is not.
namespace platform {

class Scanner {
public:
    // Lets the user pick one of the sources by name; returns its index, or -1 when cancelled.
    using SourceChooser = std::function<int(const QStringList &sources)>;

    virtual ~Scanner();

    // 1 when scanning can be offered.
    virtual int isAvailable() = 0;
    // 1 when the user chose a source. A back-end without its own source dialog asks through
    // choose; one with its own dialog ignores it.
    virtual int selectImageSource(const SourceChooser &choose) = 0;
    // 1 when one grayscale page was read from the chosen source into page.
    virtual int acquire(QImage &page) = 0;
    // Why the last call failed, empty when it succeeded or the user cancelled.
    virtual QString lastError() const { return QString(); }

    // The platform's scanner unless a test installed another.
    static Scanner &instance();
    // nullptr restores the platform's scanner; the scanner is not owned.
    static void setInstance(Scanner *scanner);
};

// Installs a scanner as Scanner::instance() for its lifetime, then puts back the previous one.
class ScannerScope {
public:
    explicit ScannerScope(Scanner *scanner);
    ~ScannerScope();
    ScannerScope(const ScannerScope &) = delete;
    ScannerScope &operator=(const ScannerScope &) = delete;

private:
    Scanner *m_previous;
};

// Start-up step, before the data module and the windows exist. On Windows it loads
// "eztw32.dll" from the current folder when the file is there; the text returned is the error
// that must stop start-up ("Chyba pri nacitani eztw32.dll!"), empty when start-up goes on.
// Elsewhere SANE is loaded on first use and this returns empty.
QString loadScannerLibrary();

}  // namespace platform
