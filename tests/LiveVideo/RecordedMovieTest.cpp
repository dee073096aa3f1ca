// The folders recordings are kept in until the album has them, as a later start finds
// them: each way a program can have left one (killed while recording, killed after
// finishing, refused by the album, killed before writing anything), and folders a
// running copy still holds.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>

#include "core/LiveVideo/RecordedMovie.h"
#include "platform/FolderLock.h"
#include "platform/LibraryFolder.h"
#include "platform/QuickTimeRecovery.h"
#include "platform/media/MovieDecoder.h"
#include "platform/share/FolderPhotoAlbum.h"
#include "tests/platform/media/MovieProbe.h"
#include "tests/platform/media/TestMovie.h"

namespace {

enum class Left { Nothing, CutOff, Unsaved };

struct Case {
  const char* what;
  bool journal;      // a journal of a recording killed after 40 pictures
  int journalCut;    // bytes cut from its end, as a kill mid-write does; -1: all but its first box
  const char* movie;  // "whole", "unfinished" (killed while writing) or nothing
  Left left;
};

class RecordedMovieTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    LibraryFolder::setRootForTesting(dir_.filePath("Library"));
    PhotoAlbum::setShared(&album_);
  }
  void TearDown() override {
    PhotoAlbum::setShared(nullptr);
    LibraryFolder::setRootForTesting(QString());
  }
  QString folder(const QString& name) const { return QDir(RecordedMovie::root()).filePath(name); }
  QStringList folders() const {
    return QDir(RecordedMovie::root()).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
  }

  QTemporaryDir dir_;
  FolderPhotoAlbum album_{dir_.filePath("Pictures")};
};

}  // namespace

TEST_F(RecordedMovieTest, LeftoversAreMadePlayableOrRemoved) {
  const Case cases[] = {
      {"killed while recording", true, 0, "unfinished", Left::CutOff},
      {"killed in the middle of a fragment", true, 3000, "unfinished", Left::CutOff},
      {"killed before the journal was opened", false, 0, "unfinished", Left::Nothing},
      {"killed before a whole fragment", true, -1, "unfinished", Left::Nothing},
      {"killed after finishing, before the journal went", true, 0, "whole", Left::CutOff},
      {"refused by the album", false, 0, "whole", Left::Unsaved},
      {"killed before writing anything", false, 0, nullptr, Left::Nothing},
  };
  const QString unfinishedMovie = dir_.filePath("unfinished.MOV");
  const QString journal = dir_.filePath("journal.MOV");
  const QString wholeMovie = dir_.filePath("whole.MOV");
  ASSERT_TRUE(TestMovie::writeCutOff(unfinishedMovie, journal, 40));
  ASSERT_TRUE(TestMovie::write(wholeMovie, 12, false, QSize(320, 480)));
  const QuickTimeRecovery::Layout journalLayout = QuickTimeRecovery::inspect(journal);
  ASSERT_TRUE(journalLayout.canBeCut());

  int n = 0;
  for (const Case& c : cases) {
    const QString name = QStringLiteral("20260101-1000%1-000-100-0").arg(n++, 2, 10, QLatin1Char('0'));
    const QDir f(folder(name));
    ASSERT_TRUE(QDir().mkpath(f.path()));
    if (c.journal) {
      ASSERT_TRUE(QFile::copy(journal, f.filePath(RecordedMovie::kJournalFileName)));
      QFile cut(f.filePath(RecordedMovie::kJournalFileName));
      if (c.journalCut > 0) {
        ASSERT_TRUE(cut.resize(cut.size() - c.journalCut));
      } else if (c.journalCut < 0) {
        ASSERT_TRUE(cut.resize(1000));
      }
    }
    if (c.movie) {
      ASSERT_TRUE(QFile::copy(QString::fromLatin1(c.movie) == "whole" ? wholeMovie : unfinishedMovie,
                              f.filePath(RecordedMovie::kMovieFileName)));
    }
  }
  // A folder a running copy is still making, and one it records into.
  ASSERT_TRUE(QDir().mkpath(folder(".new-20260101-120000-000-200-0")));
  const QString busy = folder("20260101-120000-000-200-1");
  ASSERT_TRUE(QDir().mkpath(busy));
  ASSERT_TRUE(QFile::copy(journal, busy + "/" + RecordedMovie::kJournalFileName));
  FolderLock busyCopy(busy, FolderLock::Mode::ExclusiveIfFree);
  ASSERT_TRUE(busyCopy.held());
  // And one left by a copy killed while making it.
  ASSERT_TRUE(QDir().mkpath(folder(".new-20260101-130000-000-300-0")));
  FolderLock makingCopy(folder(".new-20260101-120000-000-200-0"), FolderLock::Mode::ExclusiveIfFree);

  std::vector<std::unique_ptr<RecordedMovie>> left = RecordedMovie::claimLeftovers();
  size_t next = 0;
  n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const QString name = QStringLiteral("20260101-1000%1-000-100-0").arg(n++, 2, 10, QLatin1Char('0'));
    if (c.left == Left::Nothing) {
      EXPECT_FALSE(QDir(folder(name)).exists()) << "nothing playable: removed";
      continue;
    }
    ASSERT_LT(next, left.size());
    const RecordedMovie& movie = *left[next++];
    EXPECT_EQ(movie.folder(), folder(name)) << "in the order they were recorded";
    EXPECT_EQ(movie.wasCutOff(), c.left == Left::CutOff);
    EXPECT_TRUE(QuickTimeRecovery::inspect(movie.moviePath()).isWhole());
    EXPECT_FALSE(QFile::exists(movie.journalPath()));
    EXPECT_TRUE(probeMovie(movie.moviePath()).opened);
  }
  EXPECT_EQ(next, left.size());
  EXPECT_TRUE(QDir(folder(".new-20260101-120000-000-200-0")).exists()) << "still being made";
  EXPECT_TRUE(QFile::exists(busy + "/" + RecordedMovie::kJournalFileName)) << "still recording";
  EXPECT_FALSE(QDir(folder(".new-20260101-130000-000-300-0")).exists());

  // Claimed, they are nobody else's until let go.
  EXPECT_TRUE(RecordedMovie::claimLeftovers().empty());
  const size_t claimed = left.size();
  left.clear();
  EXPECT_EQ(RecordedMovie::claimLeftovers().size(), claimed);
}

// A movie found at the next start plays its picture and its sound from the same
// moment, whether it was finished or made from the journal of a recording cut off:
// its first picture at time zero, its sound from there, and the flash that comes
// with a clap seen when it is heard. Read as the application's player reads it.
TEST_F(RecordedMovieTest, AMovieMadeFromItsJournalStartsPictureAndSoundTogetherAsAFinishedOneDoes) {
  for (const bool cutOff : {false, true}) {
    SCOPED_TRACE(cutOff ? "made from its journal" : "finished");
    const QDir f(folder(cutOff ? "20260101-100000-000-100-0" : "20260101-100000-000-100-1"));
    ASSERT_TRUE(QDir().mkpath(f.path()));
    ASSERT_TRUE(TestMovie::writeRecording(f.filePath(RecordedMovie::kMovieFileName),
                                          f.filePath(RecordedMovie::kJournalFileName), 3 * TestMovie::kRate,
                                          TestMovie::Content::FlashAndClap, !cutOff));
    std::vector<std::unique_ptr<RecordedMovie>> left = RecordedMovie::claimLeftovers();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0]->wasCutOff(), cutOff);

    MovieDecoder decoder;
    QString error;
    ASSERT_TRUE(decoder.open(left[0]->moviePath(), &error)) << error.toStdString();
    std::vector<AudioSampleBuffer> sound;
    std::optional<double> firstPicture, flashSeen, clapHeard;
    while (std::optional<MovieDecoder::Picture> p = decoder.nextPicture(&sound)) {
      if (!firstPicture) firstPicture = p->time;
      if (!flashSeen && qGray(p->image.pixel(160, 240)) > 128) flashSeen = p->time;
    }
    for (const AudioSampleBuffer& b : sound) {
      const auto* s = reinterpret_cast<const int16_t*>(b.data.constData());
      for (int i = 0; i < b.frameCount && !clapHeard; ++i)
        if (std::abs(int(s[i * b.format.channels])) > 4000)
          clapHeard = b.presentationTimeUs / 1e6 + double(i) / b.format.sampleRate;
    }
    ASSERT_TRUE(firstPicture && flashSeen && clapHeard && !sound.empty());
    EXPECT_NEAR(*firstPicture, 0.0, 0.001);
    EXPECT_NEAR(*flashSeen, double(TestMovie::kFlashPicture) / TestMovie::kRate, 0.001);
    EXPECT_NEAR(*clapHeard, *flashSeen, 0.01) << "heard when seen";
    EXPECT_NEAR(sound.front().presentationTimeUs / 1e6, 0.0, 0.001) << "the sound starts with the picture";
    left[0]->discard();
  }
}

// A movie the album took only at a later start is named by when it was recorded,
// not by the day it was saved.
TEST_F(RecordedMovieTest, AMovieSavedLaterIsNamedByWhenItWasRecorded) {
  const QDir f(folder("20260101-100503-250-100-0"));
  ASSERT_TRUE(QDir().mkpath(f.path()));
  ASSERT_TRUE(TestMovie::write(f.filePath(RecordedMovie::kMovieFileName), 6, false));
  album_.setNowForTesting(QDateTime(QDate(2026, 3, 5), QTime(18, 30)));
  std::vector<std::unique_ptr<RecordedMovie>> left = RecordedMovie::claimLeftovers();
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->recordedAt(), QDateTime(QDate(2026, 1, 1), QTime(10, 5, 3, 250)));
  const AlbumSaveResult saved = left[0]->saveToAlbum();
  ASSERT_TRUE(saved.ok) << saved.error.toStdString();
  EXPECT_EQ(QFileInfo(saved.path).fileName().toStdString(), "Tarvek 2026-01-01 10.05.03.MOV");
}

// A new recording's folder is claimed at once, never offered to another start, and
// goes once the album has its movie; one the album refuses stays.
TEST_F(RecordedMovieTest, ARecordingsFolderIsItsOwnUntilTheAlbumHasIt) {
  QString error;
  std::unique_ptr<RecordedMovie> first = RecordedMovie::create(&error);
  std::unique_ptr<RecordedMovie> second = RecordedMovie::create(&error);
  ASSERT_NE(first, nullptr) << error.toStdString();
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first->folder(), second->folder());
  EXPECT_EQ(folders().size(), 2);
  EXPECT_TRUE(RecordedMovie::claimLeftovers().empty());

  ASSERT_TRUE(TestMovie::write(first->moviePath(), 6, false));
  const AlbumSaveResult saved = first->saveToAlbum();
  ASSERT_TRUE(saved.ok);
  EXPECT_EQ(first->savedPath(), saved.path);
  EXPECT_TRUE(probeMovie(saved.path).opened);
  EXPECT_FALSE(QDir(first->folder()).exists());

  ASSERT_TRUE(TestMovie::write(second->moviePath(), 6, false));
  class Refusing : public PhotoAlbum {
   public:
    AlbumSaveResult saveImage(const QImage&, const QString&) override { return {false, {}, "no", "No."}; }
    AlbumSaveResult saveFile(const QString&, const QString&, const QDateTime&) override { return {false, {}, "no", "No."}; }
  } refusing;
  PhotoAlbum::setShared(&refusing);
  EXPECT_FALSE(second->saveToAlbum().ok);
  EXPECT_TRUE(QFile::exists(second->moviePath()));
  second.reset();
  EXPECT_EQ(RecordedMovie::claimLeftovers().size(), 1u);

  // A data folder that cannot take a new folder says why.
  LibraryFolder::setRootForTesting(folder(folders().first()) + "/Movie.MOV/inside");
  EXPECT_EQ(RecordedMovie::create(&error), nullptr);
  EXPECT_FALSE(error.isEmpty());
}
