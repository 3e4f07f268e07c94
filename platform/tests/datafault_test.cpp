// The one road of each failure of the data: the same box for the same kind, whether the
// window met the data layer's own error or only its number and description (a data
// control's error event), and the program ended only for a network that is gone.

#include "platform/adodb/errors.h"
#include "platform/datafault.h"
#include "platform/msgbox.h"
#include "testsupport/msgboxscript.h"

#include <gtest/gtest.h>

using adodb::ErrorKind;
using vb::DataFault;

namespace {

struct Case {
    ErrorKind kind;
    DataFault fault;
    const char* title;
    const char* words;   // a part of the box's text
    bool ends;
};

const Case cases[] = {
    {ErrorKind::Locked, DataFault::Busy, "Data File Busy", "nothing is lost", false},
    {ErrorKind::DiskFull, DataFault::DiskFull, "Disk Full", "free some space", false},
    {ErrorKind::ReadFailed, DataFault::ReadFailed, "Data File Not Read",
     "could not be read (disk or network error). The file itself is not damaged", false},
    {ErrorKind::WriteFailed, DataFault::WriteFailed, "Data File Not Written",
     "could not be written (disk or network error). The file itself is not damaged", false},
    {ErrorKind::NotDataFile, DataFault::NotDataFile, "Not a Data File", "is not a Quorvia data file", false},
    {ErrorKind::UnfinishedSave, DataFault::UnfinishedSave, "Unfinished Save",
     "Another desktop's save to the data file", false},
    {ErrorKind::TextOrderChanged, DataFault::Rebuilt, "Data File Rebuilt", "close Quorvia and start it again", false},
    {ErrorKind::NotRebuilt, DataFault::NotRebuilt, "Data File Not Ready", "Start Quorvia again in a minute", false},
    {ErrorKind::ServerAway, DataFault::ServerAway, "Server Not Answering",
     "is not answering, so this could not be done now. Nothing is lost", false},
    {ErrorKind::ServerAwayAtCommit, DataFault::ServerAway, "Server Not Answering",
     "so it is not known yet whether it was done", false},
    {ErrorKind::SaveCut, DataFault::ConnectionLost, "Connection Lost", "nothing of it was saved", false},
    {ErrorKind::SaveOutcomeUnknown, DataFault::ConnectionLost, "Connection Lost", "not known whether it was saved",
     false},
    {ErrorKind::SavedRowChanged, DataFault::SavedChanged, "Saved Entry Changed",
     "Another desktop has changed what this window's earlier save stored", false},
    {ErrorKind::DiskOrNetwork, DataFault::NetworkLost, "Checking Diary Reminders",
     "The network or a disk has been disconnected. This program will now end.", true},
};

} // namespace

TEST(DataFaultRoad, EachKindHasOneBoxAndOneRoadHoweverItArrives)
{
    const QString path = QStringLiteral("/srv/Ångström & Søn's/QVData.dat");
    for (const Case& c : cases) {
        const adodb::AdoError raised = adodb::makeError(c.kind, {path});
        // What a data control's error event passes on: the number and the description only.
        const vb::VbError copied(raised.number(), raised.description());
        for (const vb::VbError* e : {static_cast<const vb::VbError*>(&raised), &copied}) {
            SCOPED_TRACE(c.title);
            EXPECT_EQ(vb::DataFaultOf(*e), c.fault);
            qvtest::MsgBoxScript boxes;
            bool ended = false;
            try {
                EXPECT_TRUE(vb::TellDataFault(*e));
            } catch (const vb::ProgramEnded&) {
                ended = true;
            }
            EXPECT_EQ(ended, c.ends);
            ASSERT_EQ(boxes.count(), 1);
            EXPECT_EQ(boxes.last().title, QString::fromLatin1(c.title));
            EXPECT_TRUE(boxes.last().prompt.contains(QString::fromLatin1(c.words))) << boxes.last().prompt.toStdString();
            // The raw number never stands in front of the words.
            EXPECT_FALSE(boxes.last().prompt.startsWith(QString::number(raised.number())));
            if (c.kind == ErrorKind::ReadFailed || c.kind == ErrorKind::WriteFailed || c.kind == ErrorKind::NotDataFile)
                EXPECT_TRUE(boxes.last().prompt.contains(path));
        }
    }
}

TEST(DataFaultRoad, AWindowsOwnFailuresAreLeftToIt)
{
    for (const ErrorKind kind : {ErrorKind::Conflict, ErrorKind::Duplicate, ErrorKind::BadValue, ErrorKind::DeletedRow,
                                 ErrorKind::BadFormat}) {
        const adodb::AdoError e = adodb::makeError(kind, {QStringLiteral("x")});
        qvtest::MsgBoxScript boxes;
        EXPECT_FALSE(vb::TellDataFault(e)) << e.description().toStdString();
        EXPECT_EQ(boxes.count(), 0);
    }
    // A text that merely mentions a disk or network error is not the lost network.
    qvtest::MsgBoxScript boxes;
    EXPECT_FALSE(vb::TellDataFault(vb::VbError(5, QStringLiteral("Disk or network error while printing"))));
    EXPECT_EQ(boxes.count(), 0);
}
