/*
 * Joins the caller's message, the failed path and a reason into one text; the error code picks the
 * reason first, and the failed step picks it otherwise.
 */
#include "fileerrortext.h"

#include "app/texts.h"

#include <cstring>

namespace {

const QString &stepText(FileOperation operation)
{
    switch (operation) {
    case FileOperation::FollowLink:
        return Texts::followLinkFailed;
    case FileOperation::Inspect:
        return Texts::inspectFailed;
    case FileOperation::Read:
        return Texts::readStepFailed;
    case FileOperation::Create:
        return Texts::createFailed;
    case FileOperation::Write:
        return Texts::writeFailed;
    case FileOperation::KeepAttributes:
        return Texts::keepAttributesFailed;
    case FileOperation::Sync:
        return Texts::syncFailed;
    case FileOperation::Replace:
        return Texts::replaceFailed;
    case FileOperation::SyncFolder:
        return Texts::syncFolderFailed;
    // These steps share the general text after the switch. Restore is answered in reason() before
    // it can get here.
    case FileOperation::None:
    case FileOperation::Open:
    case FileOperation::Restore:
        break;
    }
    return Texts::openStepFailed;
}

QString reason(const FileError &error)
{
    // Tested first, so this code gets its own text whatever the step was and never reaches
    // strerror.
    if (error.code == FileError::notRegularFile)
        return Texts::notRegularFile;
    // Both values go in with one arg call, so a percent sign in the copy's path is not taken for a
    // place marker.
    if (error.operation == FileOperation::Restore)
        return Texts::restoreFailed.arg(QString::fromLocal8Bit(std::strerror(error.code)),
                                        error.keptCopy.displayName());
    // strerror speaks the language of LC_MESSAGES, set from the environment when the
    // application starts, in the encoding of LC_CTYPE.
    return stepText(error.operation).arg(QString::fromLocal8Bit(std::strerror(error.code)));
}

} // namespace

QString fileErrorText(const QString &message, const FileError &error)
{
    return message + u'\n' + error.path.displayName() + u'\n' + reason(error);
}
