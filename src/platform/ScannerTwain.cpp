// The TWAIN library "eztw32.dll", loaded from the current folder at start-up when it is there.
#include <QtGlobal>
#ifdef Q_OS_WIN

#include "platform/Scanner.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QLibrary>
#include <QMimeData>
#include <memory>

#include <windows.h>

namespace platform {

namespace {

const char *const libraryFile = "eztw32.dll";

using IsAvailableFn = int(WINAPI *)();
using SelectImageSourceFn = int(WINAPI *)(HWND);
using AcquireToClipboardFn = int(WINAPI *)(HWND, unsigned long);
using AcquireToFilenameFn = int(WINAPI *)(HWND, const char *);

struct TwainLibrary {
    std::unique_ptr<QLibrary> library;
    IsAvailableFn isAvailable = nullptr;
    SelectImageSourceFn selectImageSource = nullptr;
    AcquireToClipboardFn acquireToClipboard = nullptr;
    // Looked up with the others, not called.
    AcquireToFilenameFn acquireToFilename = nullptr;

    ~TwainLibrary()
    {
        if (library)
            library->unload();
    }
};

TwainLibrary &twain()
{
    static TwainLibrary lib;
    return lib;
}

// A copy of what the clipboard holds, so it can be put back after the library used it.
std::unique_ptr<QMimeData> copyClipboard()
{
    auto copy = std::make_unique<QMimeData>();
    if (const QMimeData *current = QGuiApplication::clipboard()->mimeData()) {
        for (const QString &format : current->formats())
            copy->setData(format, current->data(format));
    }
    return copy;
}

class TwainScanner : public Scanner {
public:
    int isAvailable() override
    {
        return twain().isAvailable ? twain().isAvailable() : 0;
    }

    // The library shows its own source dialog.
    int selectImageSource(const SourceChooser &) override
    {
        return twain().selectImageSource ? twain().selectImageSource(nullptr) : 0;
    }

    // The library can only hand the page over on the clipboard; what the user had copied is put
    // back afterwards.
    int acquire(QImage &page) override
    {
        if (!twain().acquireToClipboard)
            return 0;
        std::unique_ptr<QMimeData> saved = copyClipboard();
        const int result = twain().acquireToClipboard(nullptr, 2);  // 2: grayscale
        if (result == 1)
            page = QGuiApplication::clipboard()->image();
        QGuiApplication::clipboard()->setMimeData(saved.release());
        return result;
    }
};

}  // namespace

namespace detail {
Scanner &platformScanner()
{
    static TwainScanner scanner;
    return scanner;
}
}  // namespace detail

QString loadScannerLibrary()
{
    TwainLibrary &lib = twain();
    if (lib.library || !QFile::exists(QString::fromLatin1(libraryFile)))
        return QString();
    // The file in the current folder, not one found on the search path.
    auto library = std::make_unique<QLibrary>(QStringLiteral("./") + QString::fromLatin1(libraryFile));
    if (!library->load())
        return QStringLiteral("Chyba pri nacitani %1!").arg(QString::fromLatin1(libraryFile));
    lib.isAvailable = reinterpret_cast<IsAvailableFn>(library->resolve("TWAIN_IsAvailable"));
    lib.selectImageSource = reinterpret_cast<SelectImageSourceFn>(library->resolve("TWAIN_SelectImageSource"));
    lib.acquireToClipboard = reinterpret_cast<AcquireToClipboardFn>(library->resolve("TWAIN_AcquireToClipboard"));
    lib.acquireToFilename = reinterpret_cast<AcquireToFilenameFn>(library->resolve("TWAIN_AcquireToFilename"));
    lib.library = std::move(library);
    return QString();
}

}  // namespace platform

#endif  // Q_OS_WIN
