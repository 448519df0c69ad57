#include "platform/AudioDeviceEvent.h"

#include <QCoreApplication>

namespace tamboro {

AudioDeviceEvent::AudioDeviceEvent(Kind kind, uint32_t generation, const AudioBlock* block)
    : QEvent(EventType()), kind_(kind), generation_(generation), block_(block) {}

QEvent::Type AudioDeviceEvent::EventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

void PostAudioDeviceEvent(QObject* target, AudioDeviceEvent::Kind kind, uint32_t generation,
                          const AudioBlock* block) {
  QCoreApplication::postEvent(target, new AudioDeviceEvent(kind, generation, block));
}

}  // namespace tamboro
