#include "commands/FileAssociation.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QString>

#include "commands/BeatFileIcon.h"
#include "platform/RegularFile.h"

namespace tamboro {

namespace {

QString DataHome() {
  // A relative XDG_DATA_HOME is invalid and ignored, as the base-directory rules say.
  const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
  if (!configured.isEmpty() && QDir::isAbsolutePath(configured)) return configured;
  return QDir::homePath() + QStringLiteral("/.local/share");
}

// Writes `contents` unless the file already holds them; true when the file changed. The
// old file stays whole when the write fails.
bool WriteIfChanged(const QString& path, const QByteArray& contents) {
  // Only a regular file is read: a pipe under the name would block the start-up.
  const std::optional<std::string> existing = ReadRegularFile(QFile::encodeName(path).toStdString());
  if (existing && QByteArray::fromStdString(*existing) == contents) return false;
  if (!QDir().mkpath(QFileInfo(path).absolutePath())) return false;
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(contents);
  return file.commit();
}

QString XmlEscaped(const std::string& text) { return QString::fromStdString(text).toHtmlEscaped(); }

// One argument of a desktop entry's Exec key: quoted, with the characters that are special
// inside quotes escaped, then escaped again as a desktop-entry string; '%' doubled.
QString ExecArgument(const QString& argument) {
  QString quoted;
  for (const QChar c : argument) {
    if (c == u'"' || c == u'`' || c == u'$' || c == u'\\') quoted += u'\\';
    quoted += c;
  }
  quoted.replace(u'\\', QStringLiteral("\\\\"));
  quoted.replace(u'%', QStringLiteral("%%"));
  return u'"' + quoted + u'"';
}

bool HasControlCharacter(const QString& text) {
  for (const QChar c : text) {
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) return true;
  }
  return false;
}

void RunIfPresent(const QString& tool, const QString& folder) {
  const QString program = QStandardPaths::findExecutable(tool);
  if (program.isEmpty()) return;
  QProcess process;
  process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
  process.setStandardOutputFile(QProcess::nullDevice());
  process.start(program, {folder});
  process.waitForFinished(10000);
}

}  // namespace

void RegisterFileType(const std::string& extension, const std::string& progId,
                      const std::string& description, int /*iconIndex: one icon file here*/,
                      bool withOpenCommand, const std::string& executable) {
  const QString home = DataHome();
  const QString id = QString::fromStdString(progId);
  const QString mimeType = QStringLiteral("application/x-") + id;
  const QString iconName = QStringLiteral("application-x-") + id;

  const QString package =
      QStringLiteral(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
          "  <mime-type type=\"%1\">\n"
          "    <comment>%2</comment>\n"
          "    <icon name=\"%3\"/>\n"
          "    <glob pattern=\"*%4\"/>\n"
          "  </mime-type>\n"
          "</mime-info>\n")
          .arg(mimeType, XmlEscaped(description), iconName, XmlEscaped(extension));
  const bool mimeChanged = WriteIfChanged(
      home + QStringLiteral("/mime/packages/") + id + QStringLiteral(".xml"), package.toUtf8());

  WriteIfChanged(home + QStringLiteral("/icons/hicolor/scalable/mimetypes/") + iconName +
                     QStringLiteral(".svg"),
                 QByteArray(BeatFileIconSvg()));

  bool desktopChanged = false;
  const QString program = QString::fromStdString(executable);
  // A path with a line break cannot be written into a desktop entry.
  if (withOpenCommand && !HasControlCharacter(program)) {
    const QString entry =
        QStringLiteral(
            "[Desktop Entry]\n"
            "Type=Application\n"
            "Name=Tamboro\n"
            "Comment=%1\n"
            "Exec=%2 %f\n"
            "Icon=%3\n"
            "MimeType=%4;\n"
            "NoDisplay=true\n"
            "Terminal=false\n")
            .arg(QString::fromStdString(description), ExecArgument(program), iconName, mimeType);
    desktopChanged = WriteIfChanged(
        home + QStringLiteral("/applications/") + id + QStringLiteral(".desktop"), entry.toUtf8());
  }

  if (mimeChanged)
    RunIfPresent(QStringLiteral("update-mime-database"), home + QStringLiteral("/mime"));
  if (desktopChanged) {
    RunIfPresent(QStringLiteral("update-desktop-database"), home + QStringLiteral("/applications"));
  }
}

}  // namespace tamboro
