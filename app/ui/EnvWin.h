// The preferences dialog: the JPEG quality of picture saves. It loads its
// values from the settings when created and writes them back when destroyed.
#pragma once

#include "app/core/Localize.h"
#include "app/core/Preferences.h"

#include <QDialog>

#include <functional>

class QLabel;
class QPushButton;
class QSlider;

namespace velmora {

class TSettingsStore;

class TEnvWindow : public QDialog {
    Q_OBJECT

public:
    // texts and settings must outlive the window.
    TEnvWindow(TLocalize& texts, TSettingsStore& settings, QWidget* parent = nullptr);
    // Writes all seven values, changed or not.
    ~TEnvWindow() override;

    // File > preferences: centred on the screen and shown modally. Returns at
    // once; OK and Cancel close it.
    void Execute();

    // The quality every JPEG save uses.
    int32_t JpegQuality() const { return FValues.FJpegQuality; }
    const TPreferences& Values() const { return FValues; }

    // Set by the application. Recomposites the active document and paints it
    // into its window; does nothing while there is no document window.
    std::function<void()> RepaintActiveDocument;
    // Closes the tablet context and opens it again with the rectangle; does
    // nothing when there is no tablet.
    std::function<void(const TTabletCorrection&)> ReopenTablet;

    // Activation: the track bar shows the quality.
    void FormActivate();
    // The label follows the track bar.
    void TrackBarJpegChange();
    // OK: the quality taken, the active document repainted, the tablet reopened.
    void BitBtn1Click();

    QLabel* LabelJpeg = nullptr;
    QSlider* TrackBarJpeg = nullptr;
    QLabel* Label2 = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

    static constexpr int ClientWidth = 311;
    static constexpr int ClientHeight = 69;

protected:
    void showEvent(QShowEvent* event) override;

private:
    TSettingsStore& FSettings;
    TPreferences FValues;
    TLanguageHook FHook;
};

} // namespace velmora
