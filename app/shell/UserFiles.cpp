/*
 * Chooses the folder for the user's files: the data folder that QStandardPaths gives, or the
 * program's own folder when files can be written there. The two-argument Directory passes the real
 * data folder and an access() check to the four-argument one, which takes both as parameters so
 * that the choice itself reads no environment or file permissions.
 */
#include "app/shell/UserFiles.h"

#include "stationlist/core/StationListFile.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <unistd.h>

namespace UserFiles {

QString DataDirectory() {
    const QString xdgDataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // An absolute XDG_DATA_HOME is enough on its own; a relative one counts only when HOME is set,
    // so a relative XDG_DATA_HOME with no HOME gives an empty result.
    if (!QDir::isAbsolutePath(xdgDataHome) && qEnvironmentVariable("HOME").isEmpty()) {
        return {};
    }
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

std::filesystem::path InDataDirectory(std::string_view name) {
    const QString data = DataDirectory();
    if (data.isEmpty()) {
        return {};
    }
    return std::filesystem::path(QFile::encodeName(data).toStdString()) / name;
}

bool IsWritableDirectory(const QString& directory) {
    // access() asks the kernel, which knows about read-only mounts, ACLs and root.
    return ::access(QFile::encodeName(directory).constData(), W_OK | X_OK) == 0;
}

QString Directory(Layout layout, const QString& programDirectory) {
    return Directory(layout, programDirectory, DataDirectory(), IsWritableDirectory);
}

QString Directory(Layout layout, const QString& programDirectory, const QString& dataDirectory,
                  const std::function<bool(const QString&)>& isWritable) {
    if (layout == Layout::BesideProgram && isWritable(programDirectory)) {
        return programDirectory;
    }
    // The folder is created before the layout test, so an Installed layout gets it too; whether
    // creation worked matters only for the BesideProgram fallback below.
    const bool created = !dataDirectory.isEmpty() && QDir().mkpath(dataDirectory);
    if (layout == Layout::Installed) {
        return dataDirectory;
    }
    if (!created) {
        return programDirectory;
    }
    const QString listName =
        QString::fromLatin1(kStationListFileName.data(), qsizetype(kStationListFileName.size()));
    const QString besideProgram = QDir(programDirectory).filePath(listName);
    const QString inData = QDir(dataDirectory).filePath(listName);
    // The list is copied only while the data folder has none, so a later run never overwrites
    // edits kept there; a failed copy is ignored and the data folder is returned anyway.
    if (!QFile::exists(inData) && QFile::exists(besideProgram)) {
        QFile::copy(besideProgram, inData);
    }
    return dataDirectory;
}

} // namespace UserFiles
