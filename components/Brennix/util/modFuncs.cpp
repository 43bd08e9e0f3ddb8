#include "util/modFuncs.h"

#include "mrv/platform/InstallationFolder.h"

#include <pugixml.hpp>

namespace mrv::brennix::modFuncs {
namespace {

void appendText(const pugi::xml_node& node, std::string& out)
{
    for (pugi::xml_node child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata)
            out += child.value();
        else if (child.type() == pugi::node_element)
            appendText(child, out);
    }
}

} // namespace

QString GetParam(const QString& Text, const QString& Key, const QString& Separator)
{
    if (Text.isEmpty())
        return {};
    const qsizetype keyPos = Key.isEmpty() ? 0 : Text.indexOf(Key, 0, Qt::CaseInsensitive);
    if (keyPos < 0)
        return {};
    const qsizetype sepPos = Text.indexOf(Separator, keyPos, Qt::CaseInsensitive);
    if (sepPos < 0)
        return {};
    const qsizetype start = sepPos + Separator.size();
    const qsizetype lineEnd = Text.indexOf(QLatin1Char('\n'), start);
    QString value = lineEnd < 0 ? Text.mid(start) : Text.mid(start, lineEnd - start);
    value.remove(QLatin1Char('\r'));
    return value;
}

std::int16_t GetDeviceInfoValue(const QString& Xml, QString& Value, const QString& ElementName)
{
    Value.clear();
    pugi::xml_document doc;
    const QByteArray utf8 = Xml.toUtf8();
    if (!doc.load_buffer(utf8.constData(), static_cast<size_t>(utf8.size()), pugi::parse_default,
                         pugi::encoding_utf8))
        return -1;
    const pugi::xml_node root = doc.document_element();
    if (!root || std::string_view(root.name()) != "DeviceInfo")
        return -1;
    const pugi::xml_node basic = root.child("DeviceBasicInfo");
    if (!basic)
        return -1;
    const pugi::xml_node element = basic.child(ElementName.toUtf8().constData());
    if (!element)
        return -1;
    std::string text;
    appendText(element, text);
    Value = QString::fromStdString(text);
    return 0;
}

QString RemoveTags(const QString& Text)
{
    QString text = Text;
    for (;;) {
        const qsizetype open = text.indexOf(QLatin1Char('<'));
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0)
            break;
        text.remove(open, close - open + 1);
    }
    return text;
}

QString GetAppPath()
{
    QString path = QString::fromStdString(mrv::platform::InstallationFolder::executableDir().string());
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

} // namespace mrv::brennix::modFuncs
