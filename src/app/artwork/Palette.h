/*
 * Defines fixed colours as inline constants, so that the files including them share one object for
 * each; Parts.h takes its button and effect accents from here, so changing one of those also
 * changes its tables.
 */
#pragma once
// The colours every picture of the main window shares.

#include <QColor>

namespace tamboro::artwork {

inline const QColor kMetal{60, 63, 69};
inline const QColor kEffectMetal{38, 40, 45};
inline const QColor kCaptionInk{214, 220, 228};
inline const QColor kSyncAccent{70, 160, 255};
inline const QColor kClearAccent{255, 84, 64};
inline const QColor kBossAccent{255, 184, 40};
inline const QColor kStutterAccent{255, 96, 56};
inline const QColor kReverseAccent{80, 220, 150};
inline const QColor kFlangerAccent{176, 110, 255};
inline const QColor kBlueLamp{50, 140, 255};
inline const QColor kGreenLamp{60, 230, 90};
inline const QColor kYellowLamp{255, 214, 40};

}  // namespace tamboro::artwork
