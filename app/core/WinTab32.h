// The tablet interface: whether a tablet is there, whether its context is
// open, whether the pen is in proximity, and the last packet read, decoded
// from the samples the platform's tablet events give.
#pragma once

#include <cstdint>

namespace velmora {

// One pen event of the platform's tablet.
struct TTabletSample {
    double ScreenX = 0; // screen pixels
    double ScreenY = 0;
    double Pressure = 0; // 0..1; read only when HasPressure
    bool HasPressure = true;
    bool TipDown = false;
    bool Eraser = false; // the pen is held the other way round
    int32_t XTilt = 0;   // degrees, -60..60
    int32_t YTilt = 0;
    bool HasTilt = false;
    double Rotation = 0; // degrees
    bool HasRotation = false;
};

class TWinTab32 {
public:
    // The axes as this layer scales them: pressure in 1/65536, angles in
    // tenths of a degree.
    static constexpr int32_t PressureScale = 65536;
    static constexpr int32_t AltitudeScale = 900;
    static constexpr int32_t AngleScale = 3600;

    virtual ~TWinTab32() = default;

    uint8_t Available = 0;
    const void* OwnerWindow = nullptr;
    uint8_t Context = 0; // 1 while a context is open
    float PacketX = 0;
    float PacketY = 0;
    int32_t Pressure = 0;
    int32_t Twist = 0;
    int32_t Altitude = 0; // negative while the eraser end is down
    int32_t Azimuth = 0;
    uint8_t InContext = 0;
    int32_t PressureMax = PressureScale;
    int32_t AzimuthMax = AngleScale;
    int32_t AltitudeMax = AltitudeScale;
    int32_t TwistMax = AngleScale;
    uint8_t HasAzimuth = 0;
    uint8_t HasAltitude = 0;
    uint8_t HasTwist = 0;

    // A tablet device is known: at start, or from its first event.
    void DeviceSeen() { Available = 1; }
    // Opens the context on the window; none without a tablet.
    void OpenContext(const void* window);
    void CloseContext() { Context = 0; }

    // A pen event: read into the packet fields when a context is open (the
    // pen is then in proximity); true when it was read.
    bool HandlePacket(const TTabletSample& sample);
    // The pen entered or left the proximity of the tablet.
    void HandleProximity(bool entering) { InContext = entering ? 1 : 0; }

    // 0..1.
    float GetPressure() const;
    // Negative for the inverted pen.
    float GetAltitude() const;
};

} // namespace velmora
