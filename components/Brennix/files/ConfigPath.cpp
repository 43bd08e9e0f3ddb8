/*
 * Swaps each "##name##" in a path for its value from config.ini, reading the file anew on each
 * call that has a placeholder. A file that cannot be loaded gives an empty path, not a
 * half-expanded one.
 */
#include "files/ConfigPath.h"

#include "mrv/platform/IniFile.h"
#include "mrv/platform/InstallationFolder.h"

#include <QFileInfo>
#include <QStringList>

namespace mrv::brennix {

QString ExpandConfigPath(const QString& path, const QString& iniFile)
{
    if (path.isEmpty() || !path.contains(QStringLiteral("##")))
        return path;
    const QString file = iniFile.isEmpty()
                             ? QString::fromStdString((platform::InstallationFolder::root() / "config.ini").string())
                             : iniFile;
    // A hidden file counts as missing, as a folder of that name does.
    const QFileInfo info(file);
    if (!info.isFile() || info.fileName().startsWith(QLatin1Char('.')))
        return {};
    platform::IniFile ini(file.toStdString());
    if (!ini.load())
        return {};
    const QStringList pieces = path.split(QStringLiteral("##"));
    QString out;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        // Odd pieces are the names: "##recpath##\cam1" splits into "", "recpath" and "\cam1", so
        // piece 1 is looked up.
        if (i % 2 == 0) {
            out += pieces[i];
            continue;
        }
        QString value = QString::fromStdString(ini.value("general", pieces[i].toStdString(), ""));
        value.remove(QChar(0));
        // Trimmed before "\n" is expanded, so a line break written at the end of a value survives.
        value = value.trimmed().left(2047);
        out += value.replace(QStringLiteral("\\n"), QStringLiteral("\r\n"));
    }
    return out;
}

} // namespace mrv::brennix
