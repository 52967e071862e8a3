// The event exchange of the application's network session over its windows:
// the update loop's network steps, the shared document window's repaint, the
// network window's caption and controls, and the network branch of that
// window's end, which runs from a queued call with the tick held.
#pragma once

#include "app/core/NetExchange.h"
#include "app/core/NetExchangeTick.h"

#include <QObject>
#include <QPointer>

namespace velmora {

class INetApplication;
class TDocSession;
class TDrawWinLogic;
class TDrawWindow;
class TNetWindow;
class TVelmoraApp;

class TNetExchangeLink final : public QObject, public INetExchangeView {
    Q_OBJECT
public:
    // The main window and its rules must exist; the link goes before them.
    TNetExchangeLink(TVelmoraApp& app, TNetSession& session, TNetWindow& net,
                     INetApplication& application);
    ~TNetExchangeLink() override;
    TNetExchangeLink(const TNetExchangeLink&) = delete;
    TNetExchangeLink& operator=(const TNetExchangeLink&) = delete;

    TNetExchange& Exchange() { return FExchange; }
    // The shared document of a new session: the exchange takes it (the
    // attach of its TNetDocument).
    void Attach(TDocSession& document);
    // The window of the document the exchange holds, or none.
    TDrawWindow* NetworkWindow() const;
    // A close of the shared window is under way.
    bool Closing() const { return FClosing; }

    // INetExchangeView
    IPaintTarget* DocumentWindow() override;
    void RefreshDocument() override;
    void SetNetCaption(const std::string& caption) override;
    void DestroyDocumentWindow() override;
    void EnableConnectButton() override;
    void StopNetTimer() override;

private:
    TDrawWindow* WindowOf(const TDrawWinLogic& logic) const;
    void QueueClose(TDrawWindow& window);
    void RunClose(const QPointer<TDrawWindow>& window);
    // The network branch with the tick held; false when the document is
    // not the session's.
    bool CloseBranch(TDocSession& document);
    void Hold(bool held);

    TVelmoraApp& FApp;
    TNetSession& FSession;
    TNetWindow& FNet;
    INetApplication& FApplication;
    TNetExchange FExchange;
    TExchangeTick FTick;
    bool FClosing = false;
};

} // namespace velmora
