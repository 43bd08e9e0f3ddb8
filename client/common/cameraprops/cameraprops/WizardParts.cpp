#include "cameraprops/WizardParts.h"

#include "cameraprops/PageEditLogger.h"

#include "mrvclient/frmCamIcons.h"
#include "mrvclient/mdl_ResJPG.h"
#include "mrvwindows/IconTable.h"

#include "camera/C_DBCam.h"
#include "mrvlang/mdl_ml.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace mrv::client::wizard {

using mrv::lang::mdl_ml::GetTextOrEnglish;

Buttons addButtons(QWidget* owner, QBoxLayout* layout)
{
    Buttons b;
    auto* row = new QHBoxLayout;
    b.back = new QPushButton(GetTextOrEnglish(303), owner);
    b.next = new QPushButton(GetTextOrEnglish(304), owner);
    b.end = new QPushButton(GetTextOrEnglish(305), owner);
    b.cancel = new QPushButton(GetTextOrEnglish(306), owner);
    row->addStretch(1);
    for (QPushButton* button : {b.back, b.next, b.end, b.cancel})
        row->addWidget(button);
    layout->addLayout(row);
    b.back->setEnabled(false);
    b.next->setEnabled(false);
    b.end->setEnabled(false);
    QObject::connect(b.cancel, &QPushButton::clicked, owner, &QWidget::close);
    return b;
}

QLabel* title(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    return label;
}

QLabel* sidePicture(QWidget* parent)
{
    const QPixmap picture = mdl_ResJPG::PictureFromResource(QStringLiteral("HAWKRIDGE"));
    if (picture.isNull())
        return nullptr;
    auto* label = new QLabel(parent);
    label->setObjectName(QStringLiteral("Image1"));
    label->setPixmap(picture);
    label->setScaledContents(true);
    label->setFixedWidth(120);
    label->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    return label;
}

QHBoxLayout* titleRow(const QString& key, QWidget* title, const char* pictureName, QWidget* parent)
{
    auto* picture = new QLabel(parent);
    picture->setObjectName(QLatin1String(pictureName));
    picture->setPixmap(mrv::windows::IconTable::icon(key, QStringLiteral("props")).pixmap(32, 32));
    picture->setFixedSize(32, 32);
    auto* row = new QHBoxLayout;
    row->addWidget(picture);
    row->addWidget(title, 1);
    return row;
}

QPixmap modelPicture(int iconNumber)
{
    const auto& icons = frmCamIcons::instance().imlCamIcons32;
    return iconNumber >= 1 && iconNumber <= icons.size() ? icons[iconNumber - 1] : QPixmap();
}

void nameDefaultProfiles(mrv::brennix::C_DBCam& record)
{
    const QString ownSettings = GetTextOrEnglish(459);
    const QString key = QStringLiteral("k0");
    if (auto k0 = record.CxProfilesCll().find(key); k0 && k0->Nm == QLatin1String("##DEFAULT##"))
        k0->Nm = ownSettings;
    if (auto k0 = record.IVProfilesCll().find(key); k0 && k0->ProfName == QLatin1String("##DEFAULT##"))
        k0->ProfName = ownSettings;
}

void writeUserLog(std::int32_t id, const QStringList& parts)
{
    if (const auto& w = PageEditLogger::writer())
        w(id, parts.join(QLatin1Char('\t')));
}

} // namespace mrv::client::wizard
