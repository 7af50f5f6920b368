/*
 * Turns a stored exception into the user's text by rethrowing it and catching it by kind, our own
 * errors first.
 */
#include "util/ErrorText.h"

#include "util/Errors.h"

namespace util {

QString errorText(std::exception_ptr error)
{
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const EKolvarError &e) {
        return e.message();
    } catch (const std::exception &e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
    }
    return QStringLiteral("Neznáma chyba");
}

}  // namespace util
