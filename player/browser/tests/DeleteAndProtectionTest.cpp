// Deleting recordings from the list (rights, locks seen again, dummy
// cameras, files in the recording folders only) and the protection check of
// a recording against a checksum computed apart from the writer.
#include "BrowserFixture.h"

#include "browser/frmrecording.h"
#include "browser/mdl_wm.h"

#include "mrvlogin/frmPassword.h"

#include "recording/CActiveRecording.h"
#include "recording/CRecording.h"
#include "recording/RecordingRoots.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>

namespace mrv::player::test {
namespace {

void selectAll(frmrecording& list)
{
    for (int i = 0; i < list.lvw->topLevelItemCount(); ++i)
        list.lvw->topLevelItem(i)->setSelected(true);
    list.lvw->setCurrentItem(list.lvw->topLevelItem(0), 0, QItemSelectionModel::NoUpdate);
}

// A set of three files under `folder`; returns its base.
QString fakeSet(const QString& folder, const QString& name)
{
    QDir().mkpath(folder);
    for (const char* ext : {".dsc", ".dat", ".hhh"}) {
        QFile f(folder + QLatin1Char('/') + name + QLatin1String(ext));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    return folder + QLatin1Char('/') + name;
}

bool setExists(const QString& base) { return QFile::exists(base + QStringLiteral(".dsc")); }

TEST(RecordingDeletion, RightsLocksAndDummyCameras)
{
    BrowserHome home;
    const QString rec = home.path(QStringLiteral("rec"));
    std::string error;
    ASSERT_TRUE(mrv::brennix::RecordingRoots::AddConfigured(rec.toStdString(), &error)) << error;
    home.exec("insert into ref (cod,nm,imageproc) values (-3,'Imported','')");
    // 1, 2: camera -3; 3 locked; 4 outside the recording folders; 5 type 1.
    // 1 was never locked or unlocked: its lock is empty.
    QStringList bases;
    for (int i = 1; i <= 5; ++i)
        bases << fakeSet(i == 4 ? home.path(QStringLiteral("elsewhere")) : rec, QStringLiteral("r%1").arg(i));
    for (int i = 1; i <= 5; ++i)
        home.exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,\"file\",\"lock\",whenexpired) "
                                    "values (?,?,?,?,?,?,-1)")
                  << i << (i <= 2 ? -3 : 1) << (i == 5 ? 1 : 0) << 46000.0 + i << bases[i - 1] + ".dsc"
                  << (i == 3 ? QVariant(1) : i == 1 ? QVariant() : QVariant(0)));
    home.exec("insert into objpriv (idObj,ObjType,usr,priv) values (1,6,'eva',1),(5,6,'eva',1)");

    // Eva may delete, but for type 0 only: recording 5 stays. Fine rights
    // are in force, so the delete bit implies no type bits.
    mrv::brennix::modUserGranularity::setGranularityValue(1);
    const std::int32_t eva = kSeesAll | (1 << 11) | (1 << 23);
    home.exec(mrv::brennix::Sql("update objpriv set priv=? where idObj=1") << eva);
    home.exec(mrv::brennix::Sql("update objpriv set priv=? where idObj=5") << eva);
    home.asOperator(eva);
    {
        frmrecording list;
        list.RefreshRecordings();
        selectAll(list);
        // Recording 2 is locked in the meantime: the list still says no.
        home.exec("update recs set \"lock\"=1 where id=2");
        home.boxes.answer = QMessageBox::Yes;
        const auto result = list.DeleteRecordings();
        EXPECT_EQ(result.deleted, QList<std::int32_t>{1});
        EXPECT_EQ(result.refused, (QList<std::int32_t>{3, 2, 4, 5})) << "3 is locked in the list";
        // Each kept one is named with its reason, in one message.
        ASSERT_FALSE(home.boxes.shown.isEmpty());
        for (const auto& [id, text] : {std::pair{2, 29952}, {3, 29952}, {4, 29953}, {5, 29951}}) {
            EXPECT_EQ(result.reasons.value(id), mrv::lang::mdl_ml::GetTextOrEnglish(text)) << id;
            EXPECT_TRUE(home.boxes.shown.last().contains(mrv::lang::mdl_ml::GetTextOrEnglish(text))) << id;
        }
        EXPECT_EQ(list.ids(), (QList<std::int32_t>{2, 3, 4, 5}));
        EXPECT_FALSE(setExists(bases[0]));
        EXPECT_TRUE(setExists(bases[1])) << "locked meanwhile";
        EXPECT_TRUE(setExists(bases[3])) << "outside the recording folders";
        EXPECT_TRUE(setExists(bases[4]));
        EXPECT_EQ(home.rows("select count(*) from objpriv where idObj=1"), QStringList{"0"});
        EXPECT_EQ(home.rows("select cod from ref where cod=-3"), QStringList{"-3"}) << "2 still uses it";
    }
    // Root deletes 2 (unlocked again): camera -3 loses its last recording.
    home.exec("update recs set \"lock\"=0 where id=2");
    home.asRoot();
    {
        frmrecording list;
        list.RefreshRecordings(QStringLiteral("id=2"));
        selectAll(list);
        home.boxes.answer = QMessageBox::No;
        EXPECT_TRUE(list.DeleteRecordings().deleted.isEmpty()) << "No keeps everything";
        home.boxes.answer = QMessageBox::Yes;
        EXPECT_EQ(list.DeleteRecordings().deleted, QList<std::int32_t>{2});
        EXPECT_TRUE(home.rows("select cod from ref where cod=-3").isEmpty());
        EXPECT_EQ(home.rows("select id from recs order by id"), (QStringList{"3", "4", "5"}));
    }
    // Without the delete right: a warning, nothing asked.
    home.asOperator(kSeesAll);
    {
        frmrecording list;
        list.RefreshRecordings();
        selectAll(list);
        home.boxes.shown.clear();
        home.boxes.questions.clear();
        EXPECT_TRUE(list.DeleteRecordings().deleted.isEmpty());
        EXPECT_EQ(home.boxes.shown.size(), 1);
        EXPECT_TRUE(home.boxes.questions.isEmpty());
    }
}

// A recording imported from a folder that is not a recording folder, as
// root: Delete keeps its files and row and says why in a message.
TEST(RecordingDeletion, ARecordingOutsideTheRecordingFoldersIsKeptWithAMessage)
{
    BrowserHome home;
    std::string error;
    ASSERT_TRUE(mrv::brennix::RecordingRoots::AddConfigured(home.path(QStringLiteral("rec")).toStdString(), &error))
        << error;
    const QString base = fakeSet(home.path(QStringLiteral("imported")), QStringLiteral("r1"));
    home.exec(mrv::brennix::Sql("insert into recs (id,camid,rectype,inittime,\"file\",\"lock\",whenexpired) "
                                "values (1,1,0,46001,?,0,-1)")
              << base + ".dsc");
    frmrecording list;
    list.RefreshRecordings();
    selectAll(list);
    home.boxes.answer = QMessageBox::Yes;
    const auto result = list.DeleteRecordings();
    EXPECT_EQ(result.refused, QList<std::int32_t>{1});
    const QString why = mrv::lang::mdl_ml::GetTextOrEnglish(29953);
    EXPECT_EQ(result.reasons.value(1), why);
    ASSERT_EQ(home.boxes.shown.size(), 2); // the question, then what was kept
    EXPECT_TRUE(home.boxes.shown.last().contains(QStringLiteral("Camera 1")));
    EXPECT_TRUE(home.boxes.shown.last().contains(why));
    EXPECT_TRUE(setExists(base));
    EXPECT_EQ(home.rows("select id from recs"), QStringList{"1"});
    EXPECT_EQ(list.ids(), QList<std::int32_t>{1});
}

std::string protectedRecording(const QString& folder, std::int32_t key, int frames)
{
    return writeRecording(folder, key, frames).toStdString();
}

// The checksums recomputed by Python's own CRC code (MSB first, start 0, no
// final XOR): the frame number of the first frame that does not match, 0
// when all match.
int pythonFirstMismatch(const std::string& base, std::int32_t key)
{
    const char* script = R"(
import struct, sys
base, key = sys.argv[1], int(sys.argv[2]) & 0xFFFFFFFF
def crc(data):
    c = 0
    for byte in data:
        c ^= byte << 24
        for _ in range(8):
            c = ((c << 1) ^ key) & 0xFFFFFFFF if c & 0x80000000 else (c << 1) & 0xFFFFFFFF
    return c
index = open(base + '.hhh', 'rb').read()
data = open(base + '.dat', 'rb').read()
for n in range(len(index) // 16):
    _, pos, size = struct.unpack_from('<qii', index, 16 * n)
    frame = data[pos - 1:pos - 1 + size]
    if crc(frame[:-4]) != struct.unpack('>I', frame[-4:])[0]:
        print(n + 1); sys.exit()
print(0)
)";
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script),
                                        QString::fromStdString(base), QString::number(key)});
    if (!p.waitForFinished(120000))
        return -1;
    return p.readAllStandardOutput().trimmed().toInt();
}

TEST(ProtectionCheck, CountsTheFramesThatMatch)
{
    BrowserHome home;
    const QString password = QStringLiteral("Wm-Secret-1");
    const std::int32_t key = mdl_wm::KeyOf(password);
    const std::string base = protectedRecording(home.path(QStringLiteral("rec")), key, 1000);
    EXPECT_EQ(pythonFirstMismatch(base, key), 0);
    const auto check = [&](std::int32_t k) {
        mrv::brennix::CRecording rec;
        EXPECT_EQ(rec.LoadRecording(base), 0);
        int last = -1;
        const auto r = mdl_wm::CheckWatermark(rec, k, [&](int v) { last = v; });
        return std::make_pair(r, last);
    };
    auto [good, bar] = check(key);
    EXPECT_TRUE(good.matched);
    EXPECT_EQ(good.framesMatched, 1000);
    EXPECT_EQ(bar, 100);
    EXPECT_TRUE(mdl_wm::ResultText(good).contains(QStringLiteral("\r\n")));
    // Only the first eight characters count.
    EXPECT_EQ(mdl_wm::KeyOf(QStringLiteral("Wm-SecreX")), mdl_wm::KeyOf(QStringLiteral("Wm-SecreY-longer")));
    EXPECT_FALSE(check(mdl_wm::KeyOf(QStringLiteral("Other-pw"))).first.matched);
    EXPECT_EQ(check(mdl_wm::KeyOf(QStringLiteral("Other-pw"))).first.framesMatched, 0);

    // Frame 501 altered: 500 match, as Python finds too.
    {
        mrv::brennix::CRecording rec;
        ASSERT_EQ(rec.LoadRecording(base), 0);
        QByteArray bytes;
        std::int32_t size = 0;
        std::int64_t date = 0;
        ASSERT_EQ(rec.GetImage(501, bytes, size, date), 0);
    }
    QFile index(QString::fromStdString(base + ".hhh"));
    ASSERT_TRUE(index.open(QIODevice::ReadOnly));
    const QByteArray idx = index.readAll();
    std::int32_t pos = 0;
    std::memcpy(&pos, idx.constData() + 16 * 500 + 8, 4);
    QFile data(QString::fromStdString(base + ".dat"));
    ASSERT_TRUE(data.open(QIODevice::ReadWrite));
    data.seek(pos - 1 + 10);
    data.write("\x01", 1);
    data.close();
    EXPECT_EQ(pythonFirstMismatch(base, key), 501);
    auto [bad, badBar] = check(key);
    EXPECT_FALSE(bad.matched);
    EXPECT_EQ(bad.framesMatched, 500);
    EXPECT_EQ(badBar, 50);
    EXPECT_TRUE(mdl_wm::ResultText(bad).contains(QStringLiteral(" 500 ")));
}

// Answers the next password prompt: Escape, or the text with Enter.
void answerPrompt(const QString& text, bool escape)
{
    QTimer::singleShot(0, [=] {
        auto* prompt = qobject_cast<mrv::login::frmPassword*>(QApplication::activeModalWidget());
        if (!prompt) {
            answerPrompt(text, escape); // not shown yet
            return;
        }
        if (escape) {
            QTest::keyClick(prompt, Qt::Key_Escape);
            return;
        }
        prompt->TxtPwd->setText(text);
        QTest::keyClick(prompt, Qt::Key_Return);
    });
}

TEST(ProtectionCheck, PromptEscapeGivesUpAndEmptyAsksAgain)
{
    BrowserHome home;
    const std::int32_t key = mdl_wm::KeyOf(QStringLiteral("Wm-Secret-1"));
    const std::string base = protectedRecording(home.path(QStringLiteral("rec")), key, 3);
    mrv::brennix::CRecording rec;
    ASSERT_EQ(rec.LoadRecording(base), 0);
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Info"));
    owner.show();
    answerPrompt(QString(), true);
    EXPECT_FALSE(mdl_wm::CheckWithPrompt(&owner, rec).has_value());
    EXPECT_TRUE(home.boxes.shown.isEmpty());
    // An empty password asks again; then the right one.
    answerPrompt(QString(), false);
    QTimer::singleShot(0, [] { answerPrompt(QStringLiteral("Wm-Secret-1"), false); });
    const auto result = mdl_wm::CheckWithPrompt(&owner, rec);
    ASSERT_TRUE(result.has_value());
    EXPECT_TRUE(result->matched);
    ASSERT_EQ(home.boxes.shown.size(), 1);
    EXPECT_EQ(home.boxes.titles.value(0), QStringLiteral("Info"));
    EXPECT_TRUE(owner.isEnabled());
}

} // namespace
} // namespace mrv::player::test
