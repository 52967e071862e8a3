/*
 * Lets the user choose the JPEG quality and keeps it in FValues between showings. Moving the
 * slider changes only the label; OK copies the slider into FValues and runs the two callbacks, and
 * Cancel leaves FValues alone. Each showing sets the slider from FValues again, which discards
 * what a cancelled one left behind.
 */
#include "app/ui/EnvWin.h"

#include "app/ui/DialogSupport.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>

namespace velmora {

TEnvWindow::TEnvWindow(TLocalize& texts, TSettingsStore& settings, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowStaysOnTopHint),
      FSettings(settings) {
    setObjectName(QStringLiteral("EnvWindow"));
    setFixedSize(ClientWidth, ClientHeight);

    LabelJpeg = new QLabel(this);
    LabelJpeg->setObjectName(QStringLiteral("LabelJpeg"));
    TrackBarJpeg = new QSlider(Qt::Horizontal, this);
    TrackBarJpeg->setObjectName(QStringLiteral("TrackBarJpeg"));
    TrackBarJpeg->setRange(MinJpegQuality, MaxJpegQuality);
    TrackBarJpeg->setTickInterval(10);
    TrackBarJpeg->setTickPosition(QSlider::TicksBelow);
    // Just a starting position: FormActivate replaces it with the loaded quality when the dialog
    // is shown.
    TrackBarJpeg->setValue(80);
    Label2 = new QLabel(this);
    Label2->setObjectName(QStringLiteral("Label2"));
    BitBtn1 = new QPushButton(QStringLiteral("OK"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));

    auto* client = new QGridLayout(this);
    client->setContentsMargins(6, 4, 6, 4);
    client->addWidget(LabelJpeg, 0, 0);
    client->addWidget(Label2, 0, 1);
    client->addWidget(BitBtn1, 0, 2);
    client->addWidget(TrackBarJpeg, 1, 0, 1, 2);
    client->addWidget(BitBtn2, 1, 2);
    client->setColumnStretch(0, 1);

    FValues.Load(FSettings);
    // Taken from the loaded value, because the slider still stands at its starting position and
    // its signal is not connected yet.
    Label2->setText(QString::fromStdString(QualityLabel(FValues.FJpegQuality)));

    connect(TrackBarJpeg, &QSlider::valueChanged, this, [this] { TrackBarJpegChange(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // The captions are set once now, and the hook sets them again with the rows and language it is
    // given.
    ApplyWidgetCaptions(*this, SectionRows(TTextSection::EnvWindow), texts.Language());
    FHook = texts.AddHook(TTextSection::EnvWindow, [this](const TLocalize& t, auto rows) {
        ApplyWidgetCaptions(*this, rows, t.Language());
    });
}

TEnvWindow::~TEnvWindow() {
    FValues.Save(FSettings);
}

// Modality has to be set before show, since Qt does not apply it to a window already visible.
void TEnvWindow::Execute() {
    setWindowModality(Qt::ApplicationModal);
    show();
    // Once shown, the frame is known where the platform tells it.
    CentreOnScreen(*this);
    raise();
    activateWindow();
}

// Qt clamps the value to the slider's range and signals only a real change, in which case the
// label follows through TrackBarJpegChange.
void TEnvWindow::FormActivate() {
    TrackBarJpeg->setValue(FValues.FJpegQuality);
}

void TEnvWindow::TrackBarJpegChange() {
    Label2->setText(QString::fromStdString(QualityLabel(TrackBarJpeg->value())));
}

// The quality is stored first, so the callbacks already find the new one in JpegQuality. Either
// callback may be unset and is then skipped.
void TEnvWindow::BitBtn1Click() {
    FValues.FJpegQuality = TrackBarJpeg->value();
    if (RepaintActiveDocument) RepaintActiveDocument();
    if (ReopenTablet) ReopenTablet(FValues.TabletContext());
    accept();
}

void TEnvWindow::showEvent(QShowEvent* event) {
    FormActivate();
    QDialog::showEvent(event);
}

} // namespace velmora
