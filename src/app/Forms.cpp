/*
 * Builds the five windows, hands the main window plain pointers to the other four, and takes them
 * down main window first.
 */
#include "app/Forms.h"

#include "app/Tdebugwin.h"
#include "app/Tintroform.h"
#include "app/Tkeyform.h"
#include "app/Tmainform.h"
#include "app/Tsettings.h"
#include "platform/AudioDevice.h"

namespace tamboro {

// Defaulted here, not in the header, because unique_ptr needs the complete window classes to
// delete them.
Forms::Forms() = default;
Forms::Forms(Forms&&) noexcept = default;

Forms::~Forms() {
  // The main window goes first: its sound device closes while the others still exist.
  mainform.reset();
}

Forms CreateForms(std::unique_ptr<AudioDevice> device, const std::string& appDir,
                  std::vector<std::string> parameters) {
  Forms forms;
  forms.mainform = std::make_unique<Tmainform>(std::move(device), appDir, std::move(parameters));
  forms.introform = std::make_unique<Tintroform>();
  forms.debugwin = std::make_unique<Tdebugwin>();
  // The settings dialog is given the main window's engine state, so the main window has to exist
  // by now.
  forms.settings = std::make_unique<Tsettings>(forms.mainform->state());
  forms.keyform = std::make_unique<Tkeyform>();
  forms.mainform->AttachWindows(forms.introform.get(), forms.debugwin.get(), forms.settings.get(),
                                forms.keyform.get());
  // Moving the struct leaves the windows where they are on the heap, so the attached pointers stay
  // good.
  return forms;
}

}  // namespace tamboro
