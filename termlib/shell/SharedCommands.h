// Commands that the panels of two or more tools offer, defined once, with the labels that stand
// beside their buttons. Each text is a whole command, framing included.
#pragma once

#include <QtGlobal>

namespace shared {

inline constexpr char kVersion[] = "#:*V#";
// QT_TRANSLATE_NOOP yields the literal unchanged and marks it for the translation tools under the
// context "qira". The text is also the lookup key, so rewording it here loses its translation
// until the catalogue follows.
inline constexpr char kVersionLabel[] = QT_TRANSLATE_NOOP("qira", "バージョンコマンド");
inline constexpr char kSave[] = "#:/NEW#";
inline constexpr char kSaveLabel[] = QT_TRANSLATE_NOOP("qira", "現在のシステム状態を保存する");

inline constexpr char kSlewRateHeading[] = "Slew Rate Commands";
inline constexpr char kSlewFastest[] = "#:RS#";
inline constexpr char kSlewFastestLabel[] = QT_TRANSLATE_NOOP("qira", "Slew 最高速");
inline constexpr char kSlewFind[] = "#:RM#";
inline constexpr char kSlewFindLabel[] = QT_TRANSLATE_NOOP("qira", "Find 高速 約30倍速");
inline constexpr char kSlewCentre[] = "#:RC#";
inline constexpr char kSlewCentreLabel[] = QT_TRANSLATE_NOOP("qira", "Cntr 低速 8倍速");
inline constexpr char kSlewGuide[] = "#:RG#";
inline constexpr char kSlewGuideLabel[] = QT_TRANSLATE_NOOP("qira", "Guide ガイド 0.5倍速");

// To the send policy a move is an ordinary command: a text queued within the same timer period
// replaces it.
inline constexpr char kMoveNorth[] = "#:Mn#";
inline constexpr char kMoveSouth[] = "#:Ms#";
inline constexpr char kMoveEast[] = "#:Me#";
inline constexpr char kMoveWest[] = "#:Mw#";
// These four must stay equal to the texts in TSendPolicy::IsStop. QueueCommand recognises a stop
// by its text alone, so one changed only here would be queued as an ordinary command and could be
// replaced before it is written.
inline constexpr char kStopNorth[] = "#:Qn#";
inline constexpr char kStopSouth[] = "#:Qs#";
inline constexpr char kStopEast[] = "#:Qe#";
inline constexpr char kStopWest[] = "#:Qw#";

inline constexpr char kKeyNormal[] = "#:/KY0#";
inline constexpr char kKeyNormalLabel[] = QT_TRANSLATE_NOOP("qira", "ノーマルキー");
inline constexpr char kKeyAlternate[] = "#:/KY1#";
inline constexpr char kKeyAlternateLabel[] = QT_TRANSLATE_NOOP("qira", "オルタネートキー");

inline constexpr char kPowerDownOn[] = "#:/PD1#";
inline constexpr char kPowerDownOff[] = "#:/PD0#";
inline constexpr char kPowerDownQuery[] = "#:/PD#";

} // namespace shared
