// SANE, loaded at run time: without libsane the program runs and only scanning is unavailable.
#include <QtGlobal>
#ifndef Q_OS_WIN

#include "platform/Scanner.h"

#include <QByteArray>
#include <QDebug>

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <cstring>
#include <dlfcn.h>

namespace platform {

namespace {

// The SANE functions looked up in libsane at run time, shared by the whole file through sane();
// ready() must return true before any of them is called.
struct SaneApi {
    void *handle = nullptr;
    bool initialised = false;
    decltype(&::sane_init) init = nullptr;
    decltype(&::sane_exit) exit = nullptr;
    decltype(&::sane_get_devices) getDevices = nullptr;
    decltype(&::sane_open) open = nullptr;
    decltype(&::sane_close) close = nullptr;
    decltype(&::sane_get_option_descriptor) getOptionDescriptor = nullptr;
    decltype(&::sane_control_option) controlOption = nullptr;
    decltype(&::sane_get_parameters) getParameters = nullptr;
    decltype(&::sane_start) start = nullptr;
    decltype(&::sane_read) read = nullptr;
    decltype(&::sane_cancel) cancel = nullptr;
    decltype(&::sane_strstatus) strstatus = nullptr;

    // Loads and initialises SANE once; false when it is not installed or does not start.
    bool ready()
    {
        if (initialised)
            return true;
        // A library that loaded but whose init failed is not loaded again; the next ready() only
        // retries init.
        if (!handle) {
            handle = dlopen("libsane.so.1", RTLD_NOW | RTLD_LOCAL);
            if (!handle)
                return false;
            bool all = true;
            // Each lookup stores its result in the matching member; a single missing symbol turns
            // all false.
            auto bind = [this, &all](auto &fn, const char *name) {
                fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(handle, name));
                all = all && fn;
            };
            bind(init, "sane_init");
            bind(exit, "sane_exit");
            bind(getDevices, "sane_get_devices");
            bind(open, "sane_open");
            bind(close, "sane_close");
            bind(getOptionDescriptor, "sane_get_option_descriptor");
            bind(controlOption, "sane_control_option");
            bind(getParameters, "sane_get_parameters");
            bind(start, "sane_start");
            bind(read, "sane_read");
            bind(cancel, "sane_cancel");
            bind(strstatus, "sane_strstatus");
            // Unloading on a missing symbol lets a later ready() try the whole load again.
            if (!all) {
                dlclose(handle);
                handle = nullptr;
                return false;
            }
        }
        SANE_Int version = 0;
        // No authorisation callback is passed, and the reported version is not checked.
        initialised = init(&version, nullptr) == SANE_STATUS_GOOD;
        return initialised;
    }

    QString statusText(SANE_Status status) const
    {
        // SANE status texts are taken as text in the local 8-bit encoding.
        return QString::fromLocal8Bit(strstatus(status));
    }

    // sane_exit is called only when init succeeded, so a failed start is not shut down.
    ~SaneApi()
    {
        if (initialised)
            exit();
        // libsane stays mapped: back-ends may have registered handlers that outlive sane_exit.
    }
};

// One instance, built on first use and destroyed at program exit, which is when the destructor
// calls sane_exit.
SaneApi &sane()
{
    static SaneApi api;
    return api;
}

// name is what sane_open takes; label is what the user picks from.
struct Device {
    QByteArray name;
    QString label;
};

// An open device that is closed on every way out.
class OpenDevice {
public:
    OpenDevice(SaneApi &api, SANE_Handle handle) : m_api(api), m_handle(handle) {}
    ~OpenDevice()
    {
        // sane_cancel is needed only after sane_start succeeded, which started() records.
        if (m_started)
            m_api.cancel(m_handle);
        m_api.close(m_handle);
    }
    OpenDevice(const OpenDevice &) = delete;
    OpenDevice &operator=(const OpenDevice &) = delete;
    SANE_Handle handle() const { return m_handle; }
    void started() { m_started = true; }

private:
    SaneApi &m_api;
    SANE_Handle m_handle;
    bool m_started = false;
};

// Asks for a grayscale scan when the device offers a mode by that name.
void chooseGrayMode(SaneApi &api, SANE_Handle handle)
{
    // Option 0 holds the option count, so the search starts at 1; a null descriptor ends the list.
    for (SANE_Int i = 1;; ++i) {
        const SANE_Option_Descriptor *option = api.getOptionDescriptor(handle, i);
        if (!option)
            return;
        // Only the first option named as the scan mode is looked at; if it cannot be set to a
        // string from a list, the device's default mode stays.
        if (!option->name || std::strcmp(option->name, SANE_NAME_SCAN_MODE) != 0)
            continue;
        if (option->type != SANE_TYPE_STRING || option->constraint_type != SANE_CONSTRAINT_STRING_LIST
            || !SANE_OPTION_IS_SETTABLE(option->cap) || !SANE_OPTION_IS_ACTIVE(option->cap))
            return;
        const SANE_String_Const *modes = option->constraint.string_list;
        const char *gray = nullptr;
        // An exact gray name wins even after a looser match. With {"Lineart", "Grayscale",
        // "Gray"}, "Grayscale" is kept first, then "Gray" replaces it and the loop stops.
        for (int m = 0; modes[m]; ++m) {
            if (std::strcmp(modes[m], SANE_VALUE_SCAN_MODE_GRAY) == 0) {
                gray = modes[m];
                break;
            }
            // Some back-ends call it "Grayscale".
            if (!gray && qstrnicmp(modes[m], "gray", 4) == 0)
                gray = modes[m];
        }
        if (!gray)
            return;
        // The buffer is at least the option's size and zero-filled, so the name is terminated.
        // With size 32 and "Gray", 32 bytes are sent.
        QByteArray value(qMax<int>(option->size, int(std::strlen(gray)) + 1), '\0');
        std::memcpy(value.data(), gray, std::strlen(gray));
        SANE_Int info = 0;
        // The result and info are ignored: if the mode is refused, the scan goes on in the
        // device's mode and toImage reduces colour to gray.
        api.controlOption(handle, i, SANE_ACTION_SET_VALUE, value.data(), &info);
        return;
    }
}

// One frame of raw SANE samples as a grayscale picture (colour is reduced to gray).
QImage toImage(const SANE_Parameters &p, const QByteArray &data, int lines)
{
    const int width = p.pixels_per_line;
    // Rows are stepped by bytes_per_line, which may be wider than the pixels need.
    const int bpl = p.bytes_per_line;
    const auto *bytes = reinterpret_cast<const uchar *>(data.constData());
    if (p.format == SANE_FRAME_GRAY && p.depth == 16) {
        QImage image(width, lines, QImage::Format_Grayscale16);
        // 16-bit gray rows are copied unchanged, two bytes per pixel.
        for (int y = 0; y < lines; ++y)
            std::memcpy(image.scanLine(y), bytes + qsizetype(y) * bpl, size_t(width) * 2);
        return image;
    }
    QImage image(width, lines, QImage::Format_Grayscale8);
    for (int y = 0; y < lines; ++y) {
        const uchar *in = bytes + qsizetype(y) * bpl;
        uchar *out = image.scanLine(y);
        for (int x = 0; x < width; ++x) {
            if (p.format == SANE_FRAME_GRAY) {
                // One bit per pixel, highest bit first: pixel 10 is in byte 1 under mask 0x20.
                if (p.depth == 1)
                    out[x] = (in[x / 8] & (0x80 >> (x % 8))) ? 0 : 255;  // 1 is black
                else
                    out[x] = in[x];
            } else {
                int r, g, b;
                if (p.depth == 16) {
                    const auto *rgb = reinterpret_cast<const quint16 *>(in) + x * 3;
                    // 16-bit colour keeps only the high byte of each sample.
                    r = rgb[0] >> 8, g = rgb[1] >> 8, b = rgb[2] >> 8;
                } else {
                    const uchar *rgb = in + x * 3;
                    r = rgb[0], g = rgb[1], b = rgb[2];
                }
                out[x] = uchar(qGray(r, g, b));
            }
        }
    }
    return image;
}

class SaneScanner : public Scanner {
public:
    int isAvailable() override
    {
        // Looking for devices can take seconds (network scanners); once is enough for the button.
        if (!m_listed)
            listDevices();
        // The answer stays the same until selectImageSource lists the devices again.
        return m_devices.isEmpty() ? 0 : 1;
    }

    int selectImageSource(const SourceChooser &choose) override
    {
        m_error.clear();
        // Clearing the choice first means a cancelled or failed pick leaves acquire returning 0.
        m_chosen.clear();
        listDevices();
        if (m_devices.isEmpty() || !choose)
            return 0;
        QStringList labels;
        for (const Device &device : m_devices)
            labels << device.label;
        const int index = choose(labels);
        // Any index outside the list, including -1 for cancel, counts as no choice.
        if (index < 0 || index >= m_devices.size())
            return 0;
        m_chosen = m_devices.at(index).name;
        return 1;
    }

    int acquire(QImage &page) override
    {
        m_error.clear();
        // Without a chosen device or libsane, acquire fails with an empty lastError.
        if (m_chosen.isEmpty() || !sane().ready())
            return 0;
        SaneApi &api = sane();
        SANE_Handle handle = nullptr;
        SANE_Status status = api.open(m_chosen.constData(), &handle);
        if (status != SANE_STATUS_GOOD)
            return fail(status);
        // From here every return closes the device, and cancels the scan once it has started.
        OpenDevice device(api, handle);
        chooseGrayMode(api, handle);

        status = api.start(handle);
        if (status != SANE_STATUS_GOOD)
            return fail(status);
        device.started();
        SANE_Parameters params;
        status = api.getParameters(handle, &params);
        if (status != SANE_STATUS_GOOD)
            return fail(status);
        // Only single-frame scans are read: gray at 1, 8 or 16 bits, or RGB at 8 or 16 bits.
        // Separate colour frames fail here.
        const bool supported = params.last_frame && params.pixels_per_line > 0 && params.bytes_per_line > 0
            && ((params.format == SANE_FRAME_GRAY && (params.depth == 1 || params.depth == 8 || params.depth == 16))
                || (params.format == SANE_FRAME_RGB && (params.depth == 8 || params.depth == 16)));
        if (!supported) {
            m_error = QStringLiteral("Skener posiela obrázok vo formáte, ktorý program nepozná.");
            return 0;
        }

        QByteArray data;
        // Data is read in 64 KiB pieces until the device reports the end.
        QByteArray buffer(64 * 1024, Qt::Uninitialized);
        for (;;) {
            SANE_Int length = 0;
            status = api.read(handle, reinterpret_cast<SANE_Byte *>(buffer.data()), SANE_Int(buffer.size()), &length);
            if (status == SANE_STATUS_EOF)
                break;
            if (status != SANE_STATUS_GOOD)
                return fail(status);
            data.append(buffer.constData(), length);
        }
        // A hand scanner does not know its length in advance.
        const int lines = int(data.size() / params.bytes_per_line);
        if (lines <= 0) {
            m_error = QStringLiteral("Skener neposlal žiadny obrázok.");
            return 0;
        }
        // A negative lines value means the length was unknown, so all received lines are used;
        // otherwise the count is capped at the lines actually received.
        page = toImage(params, data, params.lines > 0 ? qMin(params.lines, lines) : lines);
        return 1;
    }

    QString lastError() const override { return m_error; }

private:
    void listDevices()
    {
        // Marked as listed before SANE is checked, so isAvailable does not retry a missing
        // libsane.
        m_listed = true;
        m_devices.clear();
        if (!sane().ready())
            return;
        const SANE_Device **list = nullptr;
        // SANE_FALSE asks for network devices as well as local ones.
        if (sane().getDevices(&list, SANE_FALSE) != SANE_STATUS_GOOD || !list)
            return;
        for (int i = 0; list[i]; ++i) {
            const SANE_Device *d = list[i];
            Device device;
            device.name = d->name;
            // The label reads as vendor, model, then the device name in brackets.
            device.label = QStringLiteral("%1 %2 (%3)")
                               .arg(QString::fromLocal8Bit(d->vendor), QString::fromLocal8Bit(d->model),
                                    QString::fromLocal8Bit(d->name));
            m_devices << device;
        }
    }

    int fail(SANE_Status status)
    {
        // The user stopped the scan at the device: no error to show.
        if (status != SANE_STATUS_CANCELLED)
            m_error = QStringLiteral("Skenovanie zlyhalo: %1").arg(sane().statusText(status));
        return 0;
    }

    bool m_listed = false;
    QList<Device> m_devices;
    QByteArray m_chosen;
    QString m_error;
};

}  // namespace

namespace detail {
// One scanner for the program; its device list and choice persist between calls.
Scanner &platformScanner()
{
    static SaneScanner scanner;
    return scanner;
}
}  // namespace detail

// SANE is loaded by ready() on first use, so start-up has nothing to load and never stops here.
QString loadScannerLibrary()
{
    return QString();
}

}  // namespace platform

#endif  // !Q_OS_WIN
