// Tamboro: a keyboard drum machine. Creates the five windows and runs the event loop.

#include <QApplication>
#include <QFile>
#include <QTimer>

#include "app/CommandLine.h"
#include "app/Forms.h"
#include "app/QuitSignals.h"
#include "app/Tmainform.h"
#include "platform/AtomicFileWriter.h"
#include "platform/AudioDeviceFactory.h"
#include "platform/MidiInputFactory.h"

int main(int argc, char** argv) {
  tamboro::IgnoreFileSizeSignal();
  if (const std::optional<int> status = tamboro::AnswerHelpOrVersion(argc, argv)) return *status;
  QApplication application(argc, argv);
  QApplication::setApplicationName("Tamboro");
  // Lets the desktop match the window to the installed launcher and its icon.
  QGuiApplication::setDesktopFileName("tamboro");
  // The main window ends the program when it closes; the other windows never do.
  QApplication::setQuitOnLastWindowClosed(false);

  std::vector<std::string> parameters;
  const QStringList arguments = QCoreApplication::arguments();
  for (qsizetype i = 1; i < arguments.size(); ++i)
    parameters.push_back(QFile::encodeName(arguments[i]).toStdString());

  tamboro::Forms forms = tamboro::CreateForms(
      tamboro::CreateAudioDeviceFromEnvironment(),
      QFile::encodeName(QCoreApplication::applicationDirPath()).toStdString() + "/",
      std::move(parameters));
  tamboro::Tmainform* mainform = forms.mainform.get();
  mainform->AttachMidiInput(tamboro::CreateMidiInputFromEnvironment());
  tamboro::QuitOnTerminationSignals([mainform] { mainform->Quit1Click(); });
  // Shown from inside the event loop, so a quit during the intro ends that loop too.
  QTimer::singleShot(0, mainform, [mainform] { mainform->show(); });
  return application.exec();
}
