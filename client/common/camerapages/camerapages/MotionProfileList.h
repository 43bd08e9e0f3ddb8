#pragma once
// The motion window's list of a camera's analysis profiles (types 0 and 1;
// other kinds, as audio level, stay in the record untouched). A row is keyed
// "k<id>" and tagged "<type>@<parameter text>"; its columns show the name,
// the zone count, the threshold times ten and the algorithm. OK writes the
// rows into the record as the database's generation keeps them.
#include <QString>
#include <QStringList>

#include <vector>

class QTreeWidget;
class QTreeWidgetItem;

namespace mrv::brennix {
class C_DBCam;
}

namespace mrv::client {

namespace motion {
struct Zone;
}

class MotionProfileList {
public:
    explicit MotionProfileList(QTreeWidget& list) : list_(list) {}

    // The record's profiles as rows; true when the record has any profile
    // (of whatever kind).
    bool Fill(mrv::brennix::C_DBCam& record);
    void AddRow(const QString& key, const QString& name, const QString& tag);
    // The editor's values written into a row.
    void SetRow(QTreeWidgetItem& row, const QString& name, bool fast, const QString& params, float threshold);
    // The key of a new profile: one above every profile of the camera (also
    // those of other types OK keeps), so that no two share an id; empty when
    // a row has it already.
    QString NewKey(mrv::brennix::C_DBCam* record) const;
    // Deletes the row unless programs of the camera name its profile, whose
    // names are given then. The default profile, a record without a
    // connection or a failed query keep the row and give nothing.
    QStringList DeleteUnlessUsed(QTreeWidgetItem* row, mrv::brennix::C_DBCam& record);
    // OK: before 5.0 the zones as region rows, before 7.0 one default profile
    // with the editor's text, from 7.0 the rows; the threshold each time.
    void WriteTo(mrv::brennix::C_DBCam& record, float threshold, const std::vector<motion::Zone>& zones,
                 const QString& editorParams) const;

private:
    QTreeWidget& list_;
};

} // namespace mrv::client
