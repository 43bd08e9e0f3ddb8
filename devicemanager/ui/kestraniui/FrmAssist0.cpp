#include "kestraniui/FrmAssist0.h"

#include "kestraniui/mdl_main.h"
#include "kestrani/RtfText.h"
#include "mrvwindows/StartKit.h"

#include <QFile>
#include <QTextEdit>

namespace mrv::kestrani {

FrmAssist0::FrmAssist0(QWidget* parent) : Page(parent), txt_(new QTextEdit(this))
{
    setObjectName(QStringLiteral("FrmAssist0"));
    setAutoFillBackground(true);
    txt_->setObjectName(QStringLiteral("Txt"));
    txt_->setFrameShape(QFrame::NoFrame);
}

void FrmAssist0::XLoadAssist(int index)
{
    index_ = index;
    static const char* const kNames[] = {"as0", "as1", "as2", "as3", "as4"};
    if (index < 0 || index > 4)
        return;
    QFile file(mrv::windows::StartKit::ProgramFolder() + QLatin1Char('/') + QLatin1String(kNames[index])
               + mdl_main::LanguageCode() + QStringLiteral(".rtf"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QByteArray bytes = file.read(4 * 1024 * 1024);
    const QString html = RtfToHtml(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    if (!html.isEmpty())
        txt_->setHtml(html);
}

void FrmAssist0::resizeEvent(QResizeEvent*) { txt_->setGeometry(0, 0, width(), height()); }

} // namespace mrv::kestrani
