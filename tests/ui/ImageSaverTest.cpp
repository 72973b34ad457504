// SPDX-License-Identifier: MIT
// Saving an image: the bytes exactly, an atomic replace, and the system's reason on failure with
// nothing touched.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "tests/audio/AudioTestImages.h"
#include "ui/main/ImageSaver.h"

namespace sorvel {
namespace {

class ImageSaverTest : public testing::Test {
 protected:
  QString Path(const QString& name) const { return dir_.filePath(name); }

  static QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  static void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
  }

  static QString Message(const QString& path, const QString& reason) {
    return QStringLiteral("ファイル \"") + path + "\" を作成できません。\n" + reason;
  }

  QStringList Listing() const {
    return QDir(dir_.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
  }

  QByteArray ImageBytes() const {
    return QByteArray(reinterpret_cast<const char*>(image_->data()),
                      static_cast<int>(image_->size()));
  }

  QTemporaryDir dir_;
  std::shared_ptr<WaveImage> image_ = test::Tone(0.5);
};

TEST_F(ImageSaverTest, WritesEveryByteAndReplacesAnExistingFile) {
  Write(Path("tone.wav"), QByteArray(200000, 'x'));
  EXPECT_EQ(SaveImage(*image_, Path("tone.wav")), QString());
  EXPECT_EQ(Contents(Path("tone.wav")), ImageBytes());
  EXPECT_EQ(Listing(), QStringList{"tone.wav"});
}

struct Failure {
  std::string name;
  QString target;  // relative to the test folder
  QString reason;
};

void PrintTo(const Failure& f, std::ostream* os) {
  *os << f.name;
}

class ImageSaverFailure : public ImageSaverTest, public testing::WithParamInterface<Failure> {};

TEST_P(ImageSaverFailure, GivesTheSystemsReasonAndTouchesNothing) {
  Write(Path("plain"), "a plain file");
  ASSERT_TRUE(QDir(dir_.path()).mkdir("folder"));
  Write(Path("folder/old.wav"), "old contents");
  const QStringList before = Listing();

  const QString target = Path(GetParam().target);
  EXPECT_EQ(SaveImage(*image_, target), Message(target, GetParam().reason));

  EXPECT_EQ(Listing(), before);
  EXPECT_EQ(Contents(Path("plain")), "a plain file");
  EXPECT_EQ(QDir(Path("folder")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
            QStringList{"old.wav"});
  EXPECT_EQ(Contents(Path("folder/old.wav")), "old contents");
}

INSTANTIATE_TEST_SUITE_P(Paths, ImageSaverFailure,
                         testing::Values(Failure{"MissingFolder", "no/such/folder/tone.wav",
                                                 "No such file or directory"},
                                         Failure{"UnderARegularFile", "plain/tone.wav",
                                                 "Not a directory"},
                                         Failure{"AFolder", "folder", "Is a directory"}),
                         [](const auto& info) { return info.param.name; });

// The system refuses the data midway (the file-size limit stands in for a full disk): the file
// that was there stays as it was, no partial file is left, and a later try succeeds.
TEST_F(ImageSaverTest, RefusedMidwayKeepsTheOldFileAndCanBeRetried) {
  const QString target = Path("tone.wav");
  Write(target, "old contents");
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const QString message = SaveImage(*image_, target);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  EXPECT_EQ(message, Message(target, "File too large"));
  EXPECT_EQ(Contents(target), "old contents");
  EXPECT_EQ(Listing(), QStringList{"tone.wav"});

  EXPECT_EQ(SaveImage(*image_, target), QString());
  EXPECT_EQ(Contents(target), ImageBytes());
}

TEST_F(ImageSaverTest, ARelativePathIsReportedInFullAndARetrySucceeds) {
  const QString saved = QDir::currentPath();
  ASSERT_TRUE(QDir::setCurrent(dir_.path()));
  const QString message = SaveImage(*image_, "later/tone.wav");
  ASSERT_TRUE(QDir(dir_.path()).mkdir("later"));
  const QString retry = SaveImage(*image_, "later/tone.wav");
  QDir::setCurrent(saved);

  EXPECT_EQ(message, Message(dir_.path() + "/later/tone.wav", "No such file or directory"));
  EXPECT_EQ(retry, QString());
  EXPECT_EQ(Contents(Path("later/tone.wav")), ImageBytes());
}

// Under a Japanese locale whose system messages are installed the reason is the system's Japanese
// one, after the sentence; the rest of the message keeps its form. The locale is compiled into a
// scratch folder, so the machine needs only its sources and the C library's message catalogue.
TEST_F(ImageSaverTest, TheReasonSpeaksTheLocalesLanguage) {
  const QString locales = Path("locales");
  ASSERT_TRUE(QDir().mkpath(locales));
  const QByteArray compile =
      "localedef -i ja_JP -f UTF-8 '" + QFile::encodeName(locales) + "/ja_JP.UTF-8' 2>/dev/null";
  // Warnings give a non-zero status; whether the locale can be used is setlocale's to say below.
  const int status = std::system(compile.constData());
  static_cast<void>(status);
  ::setenv("LOCPATH", QFile::encodeName(locales).constData(), 1);
  const char* japanese = std::setlocale(LC_ALL, "ja_JP.UTF-8");
  const QString target = Path("no/such/folder/tone.wav");
  const QString message = japanese ? SaveImage(*image_, target) : QString();
  std::setlocale(LC_ALL, "C.UTF-8");
  ::unsetenv("LOCPATH");

  ASSERT_NE(japanese, nullptr) << "the ja_JP locale could not be compiled (package locales)";
  EXPECT_EQ(message,
            Message(target, QStringLiteral("そのようなファイルやディレクトリはありません")));
}

}  // namespace
}  // namespace sorvel
