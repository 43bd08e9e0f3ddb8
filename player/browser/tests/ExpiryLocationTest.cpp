// The expiry dialog's new-location key opens the suite's archive location
// dialog on the player's database; the location stored there is listed
// afterwards, not chosen.
#include "BrowserFixture.h"

#include "browser/frmChangeExpiration.h"
#include "mrvarchloc/frmAddArchLocation.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QToolButton>

namespace mrv::player::test {
namespace {

TEST(ExpiryDialog, ANewLocationIsAddedThroughTheArchiveLocationDialog)
{
    BrowserHome home;
    // The seeded row holds id 4, so the row the dialog adds is expected as id 5, and the list has
    // an older entry to sort against.
    home.exec("insert into archlocations (id,nm,path) values (4,'Vault','/v')");
    frmChangeExpiration dialog;
    EXPECT_FALSE(dialog.imgNewArchLocation->isEnabled());
    dialog.chkChangeAction->setChecked(true);
    dialog.optWhenExpired[1]->setChecked(true);
    ASSERT_TRUE(dialog.imgNewArchLocation->isEnabled());

    int opened = 0;
    // The click below does not return until the modal dialog closes, so this has to be queued
    // beforehand and run inside the dialog's own event loop. It captures itself by reference to
    // try again every 10 ms until the dialog is the active modal window.
    std::function<void()> fill = [&] {
        auto* added = qobject_cast<mrv::client::frmAddArchLocation*>(QApplication::activeModalWidget());
        if (!added) {
            QTimer::singleShot(10, fill);
            return;
        }
        ++opened;
        EXPECT_EQ(added->parentWidget(), &dialog);
        // The apostrophes show that the name reaches the database intact rather than ending an SQL
        // string early.
        added->Txt_Name->setText(QStringLiteral("O'Neill's shelf"));
        added->Txt_Dir->setText(QStringLiteral("/srv/shelf"));
        added->Cmd_end->click();
    };
    QTimer::singleShot(0, fill);
    dialog.imgNewArchLocation->click();
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(home.rows("select id,nm,path from archlocations where id>=0 order by id"),
              (QStringList{"4|Vault|/v", "5|O'Neill's shelf|/srv/shelf"}));
    ASSERT_EQ(dialog.cboArchLocations->count(), 2);
    // O'Neill's shelf comes before Vault despite its higher id, so the list follows the names, not
    // the order of insertion.
    EXPECT_EQ(dialog.cboArchLocations->itemText(0), QStringLiteral("O'Neill's shelf"));
    EXPECT_EQ(dialog.cboArchLocations->currentIndex(), -1);
}

} // namespace
} // namespace mrv::player::test
