// A folder whose disk a test fills up or makes read-only. Where the machine allows
// mounts in a private mount namespace (root, util-linux's unshare), the test runs
// again in a child process inside such a namespace, and there the folder is a small
// tmpfs that is really filled or remounted read-only; the parent reports the child's
// outcome. Elsewhere the test runs here and the same failures are injected where the
// library's files are written (AtomicFile's fault injector), for files inside the
// folder. A test using it therefore passes with either kind of disk:
//
//   if (DiskTrouble::rerunInPrivateMounts()) return;
//   DiskTrouble disk(folder);
//   disk.fill(); ... disk.restore(); disk.makeReadOnly(); ...
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sys/mount.h>

#include "TestRerun.h"
#include "platform/AtomicFile.h"

class DiskTrouble {
 public:
  static constexpr const char* kChildVariable = "TARVEK_TEST_PRIVATE_MOUNTS";
  static constexpr qint64 kDefaultSize = 8 << 20;

  // True inside the child that runs with real mounts.
  static bool realMounts() { return TestRerun::isChild(kChildVariable); }

  // In the parent, where mounts are possible: runs the current test in a child of
  // its own mount namespace, reports how it went, and answers true (the caller
  // returns). Otherwise false: the test goes on here.
  static bool rerunInPrivateMounts() {
    if (realMounts() || !mountsPossible()) return false;
    TestRerun::runCurrentTestIn({QStringLiteral("unshare"), QStringLiteral("--mount"), QStringLiteral("--propagation"),
                                 QStringLiteral("private"), QStringLiteral("--")},
                                kChildVariable);
    return true;
  }

  explicit DiskTrouble(QString folder, qint64 size = kDefaultSize) : folder_(QDir::cleanPath(std::move(folder))) {
    QDir().mkpath(folder_);
    if (!realMounts()) return;
    const QByteArray options = "size=" + QByteArray::number(size) + ",mode=0755";
    mounted_ = ::mount("tmpfs", QFile::encodeName(folder_).constData(), "tmpfs", 0, options.constData()) == 0;
    EXPECT_TRUE(mounted_) << "cannot mount a tmpfs on " << folder_.toStdString() << ": " << std::strerror(errno);
  }

  ~DiskTrouble() {
    restore();
    if (mounted_) ::umount2(QFile::encodeName(folder_).constData(), MNT_DETACH);
  }
  DiskTrouble(const DiskTrouble&) = delete;
  DiskTrouble& operator=(const DiskTrouble&) = delete;

  const QString& folder() const { return folder_; }

  // From now on nothing more fits on the disk.
  void fill() {
    if (!realMounts()) {
      inject(AtomicFile::Fault::NoSpace, false);
      return;
    }
    QFile filler(QDir(folder_).filePath(QStringLiteral("filler")));
    ASSERT_TRUE(filler.open(QIODevice::WriteOnly | QIODevice::Append));
    const QByteArray chunk(64 * 1024, 'x');
    while (filler.write(chunk) == chunk.size() && filler.flush()) {
    }
    filler.close();
    // What the last chunk left free is taken a byte at a time.
    QFile rest(filler.fileName());
    ASSERT_TRUE(rest.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered));
    while (rest.write("x", 1) == 1) {
    }
  }

  // From now on nothing on the disk can be written, created or removed.
  void makeReadOnly() {
    if (!realMounts()) {
      inject(AtomicFile::Fault::ReadOnly, true);
      return;
    }
    ASSERT_EQ(::mount(nullptr, QFile::encodeName(folder_).constData(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr), 0)
        << std::strerror(errno);
    readOnly_ = true;
  }

  // Writable, with room, again.
  void restore() {
    if (!realMounts()) {
      AtomicFile::setFaultInjector(nullptr);
      return;
    }
    if (readOnly_) {
      EXPECT_EQ(::mount(nullptr, QFile::encodeName(folder_).constData(), nullptr, MS_REMOUNT, nullptr), 0)
          << std::strerror(errno);
      readOnly_ = false;
    }
    QFile::remove(QDir(folder_).filePath(QStringLiteral("filler")));
  }

 private:
  static bool mountsPossible() {
    static const bool possible = [] {
      QTemporaryDir probe;
      QProcess unshare;
      unshare.start(QStringLiteral("unshare"),
                    {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
                     QStringLiteral("--"), QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"),
                     QStringLiteral("-o"), QStringLiteral("size=64k"), QStringLiteral("tmpfs"), probe.path()});
      return probe.isValid() && unshare.waitForFinished(30000) && unshare.exitStatus() == QProcess::NormalExit &&
             unshare.exitCode() == 0;
    }();
    return possible;
  }

  // Fails the steps a full disk (writes, claims) or a read-only one (every change)
  // refuses, for files inside the folder.
  void inject(AtomicFile::Fault fault, bool everyStep) {
    const QString inside = folder_ + QLatin1Char('/');
    AtomicFile::setFaultInjector([inside, fault, everyStep](AtomicFile::Step step, const QString& path) {
      if (!path.startsWith(inside)) return AtomicFile::Fault::None;
      if (everyStep || step == AtomicFile::Step::Write) return fault;
      return AtomicFile::Fault::None;
    });
  }

  QString folder_;
  bool mounted_ = false;
  bool readOnly_ = false;
};
