#include "mrvclient/mdl_ResJPG.h"

#include <QFile>

namespace mrv::client::mdl_ResJPG {

QPixmap PictureFromBytes(const QByteArray& bytes)
{
    QPixmap picture;
    if (!bytes.isEmpty())
        picture.loadFromData(bytes);
    return picture;
}

QByteArray ResourceBytes(const QString& name)
{
    // Names are the program's own words: letters and digits only.
    for (const QChar c : name)
        if (!c.isLetterOrNumber() || c.unicode() > 127)
            return {};
    QFile file(QStringLiteral(":/jpg/%1.jpg").arg(name));
    if (name.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

QPixmap PictureFromResource(const QString& name) { return PictureFromBytes(ResourceBytes(name)); }

} // namespace mrv::client::mdl_ResJPG
