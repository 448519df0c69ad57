#include "commands/Settings.h"

#include <QSettings>
#include <QString>

#include "platform/ReadOnlyFile.h"
#include "platform/RegularFile.h"
#include "platform/TamboroError.h"

namespace tamboro {

namespace {

QString KeyOf(const std::string& name) {
  return QStringLiteral("Tamboro/") + QString::fromStdString(name);
}

}  // namespace

int32_t ReadSetting(const std::string& settingsPath, const std::string& name,
                    int32_t defaultValue) {
  // Only a regular file is read: a pipe under the name would block the start-up.
  if (IsSpecialFile(settingsPath)) return defaultValue;
  const QSettings ini(QString::fromStdString(settingsPath), QSettings::IniFormat);
  const QVariant stored = ini.value(KeyOf(name));
  if (!stored.isValid()) return defaultValue;
  bool ok = false;
  const int value = stored.toString().trimmed().toInt(&ok);
  return ok ? static_cast<int32_t>(value) : defaultValue;
}

void WriteSetting(const std::string& settingsPath, const std::string& name, int32_t value) {
  // Written as text, so the file holds the plain decimal number.
  WriteTextSetting(settingsPath, name, std::to_string(value));
}

std::string ReadTextSetting(const std::string& settingsPath, const std::string& name) {
  if (IsSpecialFile(settingsPath)) return {};
  const QSettings ini(QString::fromStdString(settingsPath), QSettings::IniFormat);
  const QVariant stored = ini.value(KeyOf(name));
  // A comma outside quotes makes QSettings read a list; the text was all of it.
  if (stored.typeId() == QMetaType::QStringList)
    return stored.toStringList().join(QStringLiteral(", ")).toStdString();
  return stored.toString().toStdString();
}

void WriteTextSetting(const std::string& settingsPath, const std::string& name,
                      const std::string& value) {
  // A read-only file is kept as it is, as a read-only beat file is (QSettings would replace
  // it through a new file wherever the folder allows), and nothing but a file is written.
  if (IsReadOnly(settingsPath) || IsSpecialFile(settingsPath))
    throw TamboroError("Unable to write to " + settingsPath);
  QSettings ini(QString::fromStdString(settingsPath), QSettings::IniFormat);
  ini.setValue(KeyOf(name), QString::fromStdString(value));
  ini.sync();
  if (ini.status() != QSettings::NoError) throw TamboroError("Unable to write to " + settingsPath);
}

}  // namespace tamboro
