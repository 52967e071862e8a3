// The network window: hosting, joining and the session's settings on three
// pages, and the timer that runs the join handshake.
#pragma once

#include "net/JoinController.h"
#include "net/NetWindowStore.h"

#include <QTimer>
#include <QWidget>

#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace velmora {

class TChatWindow;
class TSpinEdit;

class TNetWindow final : public QWidget, public INetView {
public:
    static constexpr int ClientWidth = 299;
    static constexpr int ClientHeight = 99;
    static constexpr int TimerMs = 250;
    static constexpr int MaxNameChars = 14;
    static constexpr int MaxAddressChars = 15;

    // Reads the kept values (FormCreate); the destructor writes them (FormDestroy).
    TNetWindow(TNetSession& session, INetApplication& application, TChatWindow& chat,
               INetWindowStore& store, TJoinController::TDriverFactory drivers, const IClock& clock,
               TJoinController::TIdentitySource identity = HostIdentityLines,
               QWidget* parent = nullptr);
    ~TNetWindow() override;

    void ButtonStandbyClick();
    void ButtonConnectClick();
    bool StartServer();
    void StartClient();
    void EndSession();
    // Shows the chat window, then this one.
    void ShowWindows();
    TJoinController& Controller() { return FController; }
    bool IsTimerRunning() const { return FTimer1.isActive(); }
    void StopTimer1() { FTimer1.stop(); }
    // The caption of a component ("Caption" for the title), as the interface
    // texts give it; false for an unknown one.
    bool SetCaption(const std::string& component, const std::string& text);
    TNetWindowValues Values() const;

    // The components; the lobby launch fills the edits and spin edits.
    QTabWidget* PageControlCS = nullptr;
    QWidget* TabSheet2 = nullptr; // host
    QWidget* TabSheet1 = nullptr; // member
    QWidget* TabSheet3 = nullptr; // canvas and network settings
    QLineEdit* EditServerUser = nullptr;
    QLineEdit* EditServerPassword = nullptr;
    QPushButton* ButtonStandby = nullptr;
    QLineEdit* EditIP = nullptr;
    QLineEdit* EditClientUser = nullptr;
    QLineEdit* EditClientPassword = nullptr;
    QPushButton* ButtonConnect = nullptr;
    TSpinEdit* SpinEditNetWidth = nullptr;
    TSpinEdit* SpinEditNetHeight = nullptr;
    TSpinEdit* SpinEditPort = nullptr;
    TSpinEdit* SpinEditMaxMember = nullptr;
    TSpinEdit* SpinEditLayer = nullptr;

    // INetView
    void AddMessage(const std::string& line) override;
    void ClearMessages() override;
    void ShowMemberList(const std::vector<std::string>& names) override;
    void LockControls(bool locked) override;
    void HideNetWindow() override;

private:
    TChatWindow& FChat;
    INetWindowStore& FStore;
    TJoinController FController;
    QTimer FTimer1;

    std::vector<QLabel*> FLabels;

    QLabel* NewLabel(const char* name, QWidget* page);
    void BuildServerPage();
    void BuildClientPage();
    void BuildSettingsPage();
    void FormCreate();
};

} // namespace velmora
