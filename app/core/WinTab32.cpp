/*
 * Holds the tablet's state as one set of packet fields that each pen sample overwrites. DeviceSeen
 * must come before OpenContext, and OpenContext before HandlePacket, or the calls change nothing.
 * The getters then scale the last packet's whole numbers back to fractions.
 */
#include "app/core/WinTab32.h"

#include "engine/Pascal.h"
#include "engine/Stroke.h"

#include <cmath>
#include <numbers>

namespace velmora {

namespace {

double Radians(double degrees) {
    return degrees * std::numbers::pi / 180.0;
}

double Degrees(double radians) {
    return radians * 180.0 / std::numbers::pi;
}

} // namespace

void TWinTab32::OpenContext(const void* window) {
    if (Available == 0) return;
    OwnerWindow = window;
    Context = 1;
}

bool TWinTab32::HandlePacket(const TTabletSample& sample) {
    if (Context == 0) return false;
    // Packets come only from a pen in proximity.
    InContext = 1;
    PacketX = static_cast<float>(sample.ScreenX);
    PacketY = static_cast<float>(sample.ScreenY);
    double p = 0;
    // A hovering pen gives 0, and a tip without a pressure reading counts as full pressure. Half
    // pressure is stored as 32768.
    if (sample.TipDown) p = sample.HasPressure ? ClampPressure(float(sample.Pressure)) : 1.0;
    Pressure = Trunc(p * PressureMax);

    HasAltitude = HasAzimuth = sample.HasTilt ? 1 : 0;
    int32_t altitude = AltitudeMax;
    Azimuth = 0;
    if (sample.HasTilt) {
        // An X tilt of 60 with no Y tilt leans 60 degrees from upright, so the altitude is about
        // 300 and the azimuth about 900.
        const double tx = std::tan(Radians(sample.XTilt)), ty = std::tan(Radians(sample.YTilt));
        const double tilt = Degrees(std::atan(std::sqrt(tx * tx + ty * ty)));
        // At least 1, so that the minus sign for the eraser below is never lost on a zero.
        altitude = ClampInt(Trunc((90.0 - tilt) * 10.0), 1, AltitudeMax);
        const double azimuth = Degrees(std::atan2(tx, -ty));
        Azimuth = Trunc((azimuth < 0 ? azimuth + 360.0 : azimuth) * 10.0) % AzimuthMax;
    }
    Altitude = sample.Eraser ? -altitude : altitude;
    HasTwist = sample.HasRotation ? 1 : 0;
    // fmod keeps the sign, so -450 becomes -90, then 270 degrees, stored as 2700.
    const double twist = std::fmod(sample.HasRotation ? sample.Rotation : 0.0, 360.0);
    Twist = Trunc((twist < 0 ? twist + 360.0 : twist) * 10.0) % TwistMax;
    return true;
}

float TWinTab32::GetPressure() const {
    return PressureMax > 0 ? float(Pressure) / float(PressureMax) : 0.0f;
}

float TWinTab32::GetAltitude() const {
    return AltitudeMax > 0 ? float(Altitude) / float(AltitudeMax) : 0.0f;
}

} // namespace velmora
