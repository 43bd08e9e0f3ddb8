#include "liveviewer/ResolutionPopup.h"

#include "mrvlang/mdl_ml.h"
#include "mrvwindows/IconTable.h"

#include "Quillon/C_Cam.h"

#include <QListWidget>

#include <algorithm>
#include <cmath>

namespace mrv::client {

ResolutionPopup::ResolutionPopup(QWidget* parent, std::int32_t textOffset)
    : PopupPickList(parent), textOffset_(textOffset)
{
    // The widget names scenarios and widget dumps know it by.
    setObjectName(QStringLiteral("frmResolutions"));
    list()->setObjectName(QStringLiteral("lvwResolutions"));
    setBackgroundRole(QPalette::Base);
    // 2055 x 3345 twips until the list sets the height.
    resize(137, 223);
}

int ResolutionPopup::SizeIcon(int index, int count)
{
    if (count <= 0)
        return 1;
    // nearbyint rounds halves to the even neighbour in the default mode.
    const int third = static_cast<int>(std::nearbyint(3.0 * index / count));
    return std::min(third + 1, 3);
}

QString ResolutionPopup::ShownName(const QString& name, std::int32_t textOffset)
{
    if (!name.startsWith(QLatin1Char('#')))
        return name;
    // Text number from data: a resolution the camera model database names "#N" is text N plus the offset.
    return mrv::lang::mdl_ml::GetTextOrEnglish(name.mid(1).trimmed().toInt() + textOffset);
}

void ResolutionPopup::Cam(mrv::quillon::C_Cam* cam)
{
    if (cam == nullptr)
        return;
    clearEntries();
    const int count = cam->ResNum();
    for (int i = 0; i < count; ++i) {
        const auto res = static_cast<std::uint8_t>(i);
        const QString text = ShownName(cam->GetResName(res, m_TVStd), textOffset_) + QStringLiteral(" (") +
                             cam->GetRes(res, m_TVStd) + QLatin1Char(')');
        addEntry(text,
                 mrv::windows::IconTable::icon(QStringLiteral("resolutions/%1").arg(SizeIcon(i, count))),
                 QString::number(i));
    }
    resize(width(), count * kRowHeight + 4);
}

void ResolutionPopup::picked(QListWidgetItem* entry)
{
    chosen_ = entry->text();
    emit ResClick(static_cast<std::int16_t>(entry->data(Qt::UserRole).toString().toInt()));
}

} // namespace mrv::client
