// Commands that the panels of two or more tools offer, defined once, with the labels that stand
// beside their buttons. Each text is a whole command, framing included.
#pragma once

namespace shared {

inline constexpr char kVersion[] = "#:*V#";
inline constexpr char kVersionLabel[] = "バージョンコマンド";
inline constexpr char kSave[] = "#:/NEW#";
inline constexpr char kSaveLabel[] = "現在のシステム状態を保存する";

inline constexpr char kSlewRateHeading[] = "Slew Rate Commands";
inline constexpr char kSlewFastest[] = "#:RS#";
inline constexpr char kSlewFastestLabel[] = "Slew 最高速";
inline constexpr char kSlewFind[] = "#:RM#";
inline constexpr char kSlewFindLabel[] = "Find 高速 約30倍速";
inline constexpr char kSlewCentre[] = "#:RC#";
inline constexpr char kSlewCentreLabel[] = "Cntr 低速 8倍速";
inline constexpr char kSlewGuide[] = "#:RG#";
inline constexpr char kSlewGuideLabel[] = "Guide ガイド 0.5倍速";

inline constexpr char kMoveNorth[] = "#:Mn#";
inline constexpr char kMoveSouth[] = "#:Ms#";
inline constexpr char kMoveEast[] = "#:Me#";
inline constexpr char kMoveWest[] = "#:Mw#";
inline constexpr char kStopNorth[] = "#:Qn#";
inline constexpr char kStopSouth[] = "#:Qs#";
inline constexpr char kStopEast[] = "#:Qe#";
inline constexpr char kStopWest[] = "#:Qw#";

inline constexpr char kKeyNormal[] = "#:/KY0#";
inline constexpr char kKeyNormalLabel[] = "ノーマルキー";
inline constexpr char kKeyAlternate[] = "#:/KY1#";
inline constexpr char kKeyAlternateLabel[] = "オルタネートキー";

inline constexpr char kPowerDownOn[] = "#:/PD1#";
inline constexpr char kPowerDownOff[] = "#:/PD0#";
inline constexpr char kPowerDownQuery[] = "#:/PD#";

} // namespace shared
