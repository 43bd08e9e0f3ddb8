#pragma once
// What the camera wizards share: their button row, the model picture, the
// names of a new record's default profiles and their user-log entries.
#include <QPixmap>
#include <QStringList>

#include <cstdint>

class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QWidget;

namespace mrv::brennix {
class C_DBCam;
}

namespace mrv::client::wizard {

struct Buttons {
    QPushButton* back = nullptr;
    QPushButton* next = nullptr;
    QPushButton* end = nullptr;
    QPushButton* cancel = nullptr;
};
// Back, Next, Finish and Cancel at the right of a new row of `layout`; Back,
// Next and Finish start disabled, Cancel closes `owner`.
Buttons addButtons(QWidget* owner, QBoxLayout* layout);
// A bold page title.
QLabel* title(const QString& text, QWidget* parent);
// The wizards' side picture, stretched down their left edge; null when the
// client has none.
QLabel* sidePicture(QWidget* parent);
// The fixed picture of row "props/<key>" of the icon table, named
// `pictureName`, and `title` beside it: the head of a wizard or a page.
QHBoxLayout* titleRow(const QString& key, QWidget* title, const char* pictureName, QWidget* parent);
// The 32-pixel picture of a model's icon number; none outside the list.
QPixmap modelPicture(int iconNumber);
// A new record's default connection and analysis profiles take the name of
// the camera's own settings.
void nameDefaultProfiles(mrv::brennix::C_DBCam& record);
// One entry of the client's user log (the pages' writer), parts joined by TAB.
void writeUserLog(std::int32_t id, const QStringList& parts);

} // namespace mrv::client::wizard
