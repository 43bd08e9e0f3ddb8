/*
 * Lists the models of the camera database in a tree and hands the chosen one back to the opener.
 * The constructor builds the controls, fills the list and translates the texts last. For each name
 * BrandKey gives the brand the database object is loaded with, or an empty key that leaves the
 * model out. A row carries the model as its text and the brand under Qt::UserRole, and OK copies
 * both into model_ and brand_. Cancel and the close box empty the two strings instead.
 */
#include "cameraprops/frmModelSel.h"

#include "mrvclient/frmCamIcons.h"
#include "mrvlang/TranslateForm.h"

#include "CHawkridge.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <exception>

namespace mrv::client {

namespace {

// Rebadged models the drivers reach through another brand's protocol.
bool speaksOnvif(const QString& first)
{
    static const QSet<QString> words {"UNIVIEW", "BOLIDE", "360VISION", "LONGSE", "SDAF",
                                      "RTT",     "JVS",    "MRV",       "MILESIGHT", "HEROSPEED"};
    return words.contains(first);
}

} // namespace

// Words are compared exactly, case included. A first word with no rule is itself the key: "AXIS
// P1448-LE Network Camera" gives "AXIS". value() yields an empty string for a missing word, so
// one-word names need no check, and an empty name gives an empty key and is left out of the list.
QString frmModelSel::BrandKey(const QString& modelName)
{
    const QStringList words = modelName.split(QLatin1Char(' '));
    const QString first = words.value(0);
    const QString second = words.value(1);
    if (first == QLatin1String("MORVANE"))
        return {};
    if (first == QLatin1String("VCS"))
        return QStringLiteral("BOSCH");
    if (speaksOnvif(first))
        return QStringLiteral("ONVIF");
    // The second word decides here: "SIQURA BC1103" goes to HIKVISION, "SIQURA BC840-MC" to ONVIF,
    // and other types stay under SIQURA.
    if (first == QLatin1String("SIQURA")) {
        if (second == QLatin1String("FD1103M1-I") || second == QLatin1String("BC1103"))
            return QStringLiteral("HIKVISION");
        if (second == QLatin1String("BC840-MC"))
            return QStringLiteral("ONVIF");
        return first;
    }
    if (first == QLatin1String("HONEYWELL"))
        return second == QLatin1String("H4D1FR") ? QStringLiteral("ONVIF") : first;
    return first;
}

frmModelSel::frmModelSel(QWidget* parent) : QDialog(parent)
{
    // Numeric captions are text numbers for TranslateForm, which therefore runs after all controls
    // exist.
    setWindowTitle(QStringLiteral("160"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    Label1 = new QLabel(QStringLiteral("145"), this);
    Lv_cams = new QTreeWidget(this);
    Lv_cams->setObjectName(QStringLiteral("Lv_cams"));
    Lv_cams->setHeaderHidden(true);
    Lv_cams->setRootIsDecorated(false);
    Lv_cams->setSelectionBehavior(QAbstractItemView::SelectRows);
    Lv_cams->setIconSize(QSize(16, 16));
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    Cmd_Ok = new QPushButton(QStringLiteral("301"), this);
    Cmd_cancel = new QPushButton(QStringLiteral("302"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Cmd_Ok);
    buttons->addWidget(Cmd_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(Lv_cams);
    layout->addWidget(line);
    layout->addLayout(buttons);
    resize(360, 420);
    connect(Cmd_Ok, &QPushButton::clicked, this, &frmModelSel::okClicked);
    connect(Cmd_cancel, &QPushButton::clicked, this, &frmModelSel::cancelClicked);
    LoadModelList();
    mrv::lang::mdl_ml::TranslateForm(this);
}

void frmModelSel::LoadModelList()
{
    // A failure ends the filling; the models read so far stay listed.
    try {
        mrv::hawkridge::CHawkridge model;
        const auto& icons = frmCamIcons::instance().imlCamIcons16;
        for (const std::string& name : model.GetAvailableCameras()) {
            const QString text = QString::fromStdString(name);
            const QString key = BrandKey(text);
            if (key.isEmpty())
                continue;
            // Brand and model select what LoadProperties reads, so they are set first. The row
            // then takes its values from the loaded object, not from name and key.
            model.setBrand(key.toStdString());
            model.setModel(name);
            model.LoadProperties();
            auto* item = new QTreeWidgetItem(Lv_cams);
            item->setText(0, QString::fromStdString(model.Model()));
            item->setData(0, Qt::UserRole, QString::fromStdString(model.Brand()));
            const int icon = model.IconNumber();
            // Icon numbers count from 1: number 1 is icons.at(0). A number outside the list leaves
            // the row without an icon.
            if (icon >= 1 && icon <= icons.size())
                item->setIcon(0, QIcon(icons.at(icon - 1)));
        }
    } catch (const std::exception&) {
    }
    // Open at the top of the list with nothing chosen.
    if (Lv_cams->topLevelItemCount() > 0)
        Lv_cams->scrollToItem(Lv_cams->topLevelItem(0));
    Lv_cams->setCurrentItem(nullptr);
    Lv_cams->clearSelection();
}

void frmModelSel::okClicked()
{
    const auto selected = Lv_cams->selectedItems();
    // Without a selected row OK does nothing and the dialog stays open.
    if (selected.isEmpty())
        return;
    model_ = selected.first()->text(0);
    brand_ = selected.first()->data(0, Qt::UserRole).toString();
    hide();
    accept();
}

void frmModelSel::cancelClicked()
{
    model_.clear();
    brand_.clear();
    hide();
    reject();
}

void frmModelSel::closeEvent(QCloseEvent* event)
{
    // The close box does not pass through cancelClicked, so the strings are emptied here as well.
    model_.clear();
    brand_.clear();
    QDialog::closeEvent(event);
}

} // namespace mrv::client
