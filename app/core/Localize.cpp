/*
 * Holds the two-language text tables and hands their texts out when the language is applied.
 * ApplyLanguage first copies the chosen column into the text variables and builds the one message
 * that names the upload host, then walks the sections and calls each registered hook with its
 * rows. The hook list is shared: the localizer owns it, while each handle keeps a weak reference
 * and an id with which it takes its own entry out. Lookups by id and by section rely on the order
 * of the caption table, which is checked at compile time. The rest picks the starting language
 * from the setting or the locale variables, and cuts the host out of a URL.
 */
#include "app/core/Localize.h"

#include "app/core/SettingsSchema.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace velmora {

namespace {

// Each row ties a member of TInterfaceTexts to its texts through a pointer to member, so
// ApplyLanguage can fill them all in one loop. A new member needs a row here, or it stays empty;
// no compile-time check covers this table, unlike the captions below. The order of the rows
// carries no meaning. Trailing spaces, as in "MinimumSize ", are copied as they stand.
const TTextVariableRow TextVariables[] = {
    {&TInterfaceTexts::MsgFileNotFound, "MsgFileNotFound", "ファイルが見つかりません！",
     "Can not find file!"},
    {&TInterfaceTexts::MsgUnknownFormat, "MsgUnknownFormat", "未知の形式です！",
     "Unknown file format!"},
    {&TInterfaceTexts::MsgEventsLostConfirm, "MsgEventsLostConfirm",
     "以降、イベントデータがエクスポート出来なくなりますが、宜しいですか？",
     "After this event, you can't export event data, OK?"},
    {&TInterfaceTexts::MsgClipboardNotBitmap, "MsgClipboardNotBitmap",
     "クリップボードのデータはビットマップ形式ではありません。",
     "Clip board's data is not BITAMP format"},
    {&TInterfaceTexts::MsgImported, "MsgImported", "インポートファイル再生終了", "Imported"},
    {&TInterfaceTexts::MsgReplayStopped, "MsgReplayStopped", "再生を停止しました",
     "Stopped event playing"},
    {&TInterfaceTexts::MsgReplaying, "MsgReplaying", "インポートファイル再生中",
     "Playing imported file"},
    {&TInterfaceTexts::MsgLayerMemory, "MsgLayerMemory", "レイヤ/ 使用メモリ ",
     "Layer/ used memory "},
    {&TInterfaceTexts::MsgQuitConfirm, "MsgQuitConfirm", "アプリケーションを終了しますか？",
     "Are you ready to close application?"},
    {&TInterfaceTexts::MsgTooShortToProtect, "MsgTooShortToProtect",
     "データ量が少ない為、保護対象になりません！", "Data length is lacked, so can't protect!"},
    {&TInterfaceTexts::MsgEventExported, "MsgEventExported",
     "イベントファイルのエクスポートをしました。", "Exported event file."},
    {&TInterfaceTexts::MsgImageSaved, "MsgImageSaved", "画像を保存しました", "Saved image."},
    {&TInterfaceTexts::MsgImportAborted, "MsgImportAborted",
     "危険なデータなのでインポートを中止します！", "Aborted, because of dangerous data!"},
    {&TInterfaceTexts::MsgCaptured, "MsgCaptured", "アクティブな画面をキャプチャしました",
     "Captured active window."},
    {&TInterfaceTexts::MsgResizeTitle, "MsgResizeTitle", "サイズ変更", "Resize"},
    {&TInterfaceTexts::MsgResolutionTitle, "MsgResolutionTitle", "解像度変更", "Change resolution"},
    {&TInterfaceTexts::MsgCloseConfirm, "MsgCloseConfirm", "本当に閉じますか？",
     "Are you sure to close?"},
    {&TInterfaceTexts::MsgNoUndoConfirm, "MsgNoUndoConfirm", "アンドゥ出来ませんが、宜しいですか？",
     "After this event, you can't Undo, OK?"},
    {&TInterfaceTexts::MsgSettingSaved, "MsgSettingSaved", "「設定を保存しました」",
     "\"Saved Setting\""},
    {&TInterfaceTexts::MsgSizeOn, "MsgSizeOn", "筆圧サイズON", "EnableSize"},
    {&TInterfaceTexts::MsgSizeOff, "MsgSizeOff", "筆圧サイズOFF", "DisableSize"},
    {&TInterfaceTexts::MsgAlphaOn, "MsgAlphaOn", "筆圧透明度ON", "EnableTransparency"},
    {&TInterfaceTexts::MsgAlphaOff, "MsgAlphaOff", "筆圧透明度OFF", "DisableTransparency"},
    {&TInterfaceTexts::MsgEdgeSmoothOn, "MsgEdgeSmoothOn", "縁を滑らかにする", "EnableEdgeSmooth"},
    {&TInterfaceTexts::MsgEdgeSmoothOff, "MsgEdgeSmoothOff", "縁を滑らかにしない",
     "DisableEdgeSmooth"},
    {&TInterfaceTexts::MsgMinimumSize, "MsgMinimumSize", "最小サイズ ", "MinimumSize "},
    {&TInterfaceTexts::MsgBrushWidth, "MsgBrushWidth", "最大筆幅  ", "BrushWidth "},
    {&TInterfaceTexts::MsgEffect, "MsgEffect", "効果 ", "Effect "},
    {&TInterfaceTexts::MsgEnvEffect, "MsgEnvEffect", "環境影響 ", "EnvEffect "},
    {&TInterfaceTexts::MsgPenetrate, "MsgPenetrate", "浸透速度 ", "Penetrate "},
    {&TInterfaceTexts::MsgPressCorrect, "MsgPressCorrect", "筆圧補正 ", "PressCorrect "},
    {&TInterfaceTexts::MsgKindPen, "MsgKindPen", "『鉛筆/ペン』", "\"Pencil/Pen\""},
    {&TInterfaceTexts::MsgKindWatercolor, "MsgKindWatercolor", "『水彩風』", "\"Watercolor\""},
    {&TInterfaceTexts::MsgKindBlurFormer, "MsgKindBlurFormer", "『旧ぼかし』", "\"Blur (former)\""},
    {&TInterfaceTexts::MsgKindEraser, "MsgKindEraser", "『消しゴム』", "\"Eraser\""},
    {&TInterfaceTexts::MsgKindBlurNew, "MsgKindBlurNew", "『新ぼかし』", "\"Blur (new)\""},
    {&TInterfaceTexts::MsgWriteFailed, "MsgWriteFailed", "ファイルを書き込めませんでした！",
     "Could not write the file!"},
};

using S = TTextSection;

// The position of a row is its key: row i must carry the id with value i, so a new caption goes
// into the enum and into this table at the same place. Component names alone do not identify a
// row: "CopyItem" occurs in both MainMenu and LayerMenu, and "Memo1" in all the help lines, which
// only their ids tell apart. The blank help lines are real rows and hold their ids' places. The &
// mnemonic marks and the tab before a shortcut are part of the text and are passed on unchanged.
constexpr TCaptionRow Captions[] = {
    {TCaptionId::MainFile1, S::MainMenu, "File1", "ﾌｧｲﾙ(&F)", "File(&F)"},
    {TCaptionId::MainFileNewItem, S::MainMenu, "FileNewItem", "新規作成(&N)...", "New(&N)..."},
    {TCaptionId::MainFileOpenItem, S::MainMenu, "FileOpenItem", "開く(&O)...", "Open(&O)..."},
    {TCaptionId::MainFileCloseItem, S::MainMenu, "FileCloseItem", "閉じる(&C)", "Close(&C)"},
    {TCaptionId::MainFileSaveItem, S::MainMenu, "FileSaveItem", "保存(&S)", "Save(&S)"},
    {TCaptionId::MainFileSaveAsItem, S::MainMenu, "FileSaveAsItem", "名前を付けて保存(&A)...",
     "SaveAs(&A)..."},
    {TCaptionId::MainFileSaveCopyItem, S::MainMenu, "FileSaveCopyItem", "複製の保存(&Y)...",
     "SaveCopy(&Y)..."},
    {TCaptionId::MainEventImportItem, S::MainMenu, "EventImportItem",
     "イベントファイルのインポート(&I)...", "Import event file(&I)..."},
    {TCaptionId::MainEventExportItem, S::MainMenu, "EventExportItem",
     "イベントファイルのエクスポート(&E)...", "Export event file(&E)..."},
    {TCaptionId::MainEventExportLockItem, S::MainMenu, "EventExportLockItem",
     "保護付きイベントファイルのエクスポート(&L)...", "Export \"protected\" event file(&L)..."},
    {TCaptionId::MainEnvWinItem, S::MainMenu, "EnvWinItem", "環境設定(&P)...", "Preference(&P)..."},
    {TCaptionId::MainFileExitItem, S::MainMenu, "FileExitItem", "終了(&X)", "Exit(&X)"},
    {TCaptionId::MainEdit1, S::MainMenu, "Edit1", "編集(&E)", "Edit(&E)"},
    {TCaptionId::MainUndoItem, S::MainMenu, "UndoItem", "取り消し(&Z)", "Undo(&X)"},
    {TCaptionId::MainPaperResizeItem, S::MainMenu, "PaperResizeItem", "用紙サイズ変更...",
     "Resize..."},
    {TCaptionId::MainPaperResolutionItem, S::MainMenu, "PaperResolutionItem", "用紙解像度変更...",
     "Reolution..."},
    {TCaptionId::MainPaperColorItem, S::MainMenu, "PaperColorItem",
     "現在の選択色を用紙色に設定(&P)", "Change paper color(&P)"},
    {TCaptionId::MainPasteItem, S::MainMenu, "PasteItem", "クリップボードから貼り付け(&V)",
     "Paste from clipboard(&V)"},
    {TCaptionId::MainVFlipItem, S::MainMenu, "VFlipItem", "表示部分の上下反転",
     "Vertical turn over (Visible layer)"},
    {TCaptionId::MainHFlipItem, S::MainMenu, "HFlipItem", "表示部分の左右反転",
     "Horizontal turn over (Visible layer)"},
    {TCaptionId::MainRotate180Item, S::MainMenu, "Rotate180Item", "表示部分の180度回転",
     "Rotate 3.14[rad] (Visible layer)"},
    {TCaptionId::MainNegaPosiItem, S::MainMenu, "NegaPosiItem", "表示部分のネガポジ反転",
     "Reversal (Visible layer)"},
    {TCaptionId::MainRotateRightItem, S::MainMenu, "RotateRightItem", "画像の右回転",
     "Rotate right"},
    {TCaptionId::MainRotateLeftItem, S::MainMenu, "RotateLeftItem", "画像の左回転", "Rotate left"},
    {TCaptionId::MainShow1, S::MainMenu, "Show1", "表示(&V)", "Show(&V)"},
    {TCaptionId::MainZoomInItem, S::MainMenu, "ZoomInItem", "拡大表示\tCtrl+\"+\"",
     "ZoomIn\tCtrl+\"+\""},
    {TCaptionId::MainZoomOutItem, S::MainMenu, "ZoomOutItem", "縮小表示\tCtrl+\"-\"",
     "ZoomOut\tCtrl+\"-\""},
    {TCaptionId::MainEventWaitItem, S::MainMenu, "EventWaitItem", "イベント再生にウェイトを掛ける",
     "Event playing with weight"},
    {TCaptionId::MainEventStopItem, S::MainMenu, "EventStopItem", "イベント再生の停止",
     "Stop event playing"},
    {TCaptionId::MainCopyItem, S::MainMenu, "CopyItem", "表示画面のコピー（クリップボードへ）",
     "Paste to clipboard"},
    {TCaptionId::MainCaptureSaveItem, S::MainMenu, "CaptureSaveItem",
     "デフォルトパスに年月日番号でBITMAP保存", "Quick save as BMP"},
    {TCaptionId::MainWindow1, S::MainMenu, "Window1", "ｳｨﾝﾄﾞｳ(&W)", "Window(&W)"},
    {TCaptionId::MainWindowCascadeItem, S::MainMenu, "WindowCascadeItem", "重ねて表示(&C)",
     "Cascade(&C)"},
    {TCaptionId::MainWindowTileItem, S::MainMenu, "WindowTileItem", "並べて表示(&C)", "Tile(&C)"},
    {TCaptionId::MainWindowArrangeItem, S::MainMenu, "WindowArrangeItem", "ｱｲｺﾝの整列(&A)",
     "Arrange(&A)"},
    {TCaptionId::MainWindowMinimizeItem, S::MainMenu, "WindowMinimizeItem", "すべてをｱｲｺﾝ(&M)",
     "Minimize(&M)"},
    {TCaptionId::MainShowAllToolItem, S::MainMenu, "ShowAllToolItem", "全てのツールを表示",
     "Show all tools"},
    {TCaptionId::MainDefaultToolPosItem, S::MainMenu, "DefaultToolPosItem", "ツール位置の初期化",
     "Set default tool pos"},
    {TCaptionId::MainToolWinItem, S::MainMenu, "ToolWinItem", "ツールボックス表示", "Show ToolBox"},
    {TCaptionId::MainColorWinItem, S::MainMenu, "ColorWinItem", "カラーパレット表示",
     "Show ColorPalette"},
    {TCaptionId::MainBrushWinItem, S::MainMenu, "BrushWinItem", "ブラシツール表示",
     "Show BrushWindow"},
    {TCaptionId::MainPreviewWinItem, S::MainMenu, "PreviewWinItem", "プレビュー表示",
     "Show PreviewWindow"},
    {TCaptionId::MainLayerWinItem, S::MainMenu, "LayerWinItem", "レイヤーウィンドウ表示",
     "Show LayerWindow"},
    {TCaptionId::MainNetworkItem, S::MainMenu, "NetworkItem", "ﾈｯﾄﾜｰｸ(&N)", "Network(&N)"},
    {TCaptionId::MainNetHomepageItem, S::MainMenu, "NetHomepageItem",
     "VelmoraのWebPageをブラウザで開く", "Open Velmora support site through WebBrowser"},
    {TCaptionId::MainNetUploadItem, S::MainMenu, "NetUploadItem",
     "画像イベントデータのアップロードをブラウザで行う", "Upload image through WebBrowser"},
    {TCaptionId::MainNetClientItem, S::MainMenu, "NetClientItem",
     "ネットワークウィンドウ表示 (&N)...", "Show NetworkWindow(&N)..."},
    {TCaptionId::MainNetFinishItem, S::MainMenu, "NetFinishItem", "ネットワークの終了 (&E)",
     "Finish Networking(&E)"},
    {TCaptionId::ChatCaption, S::ChatWindow, "Caption", "チャットウィンドウ", "ChatWindow"},
    {TCaptionId::ChatLabelMessage, S::ChatWindow, "LabelMessage", "メッセージ", "Message"},
    {TCaptionId::NetCaption, S::NetWindow, "Caption", "ネットワークウィンドウ", "NetworkWindow"},
    {TCaptionId::NetTabSheet2, S::NetWindow, "TabSheet2", "サーバ待機", "Server"},
    {TCaptionId::NetTabSheet1, S::NetWindow, "TabSheet1", "クライアント接続", "Client"},
    {TCaptionId::NetTabSheet3, S::NetWindow, "TabSheet3", "ネットワーク設定", "Network Preference"},
    {TCaptionId::NetLabelNetWidth, S::NetWindow, "LabelNetWidth", "幅", "Width"},
    {TCaptionId::NetLabelNetHeight, S::NetWindow, "LabelNetHeight", "高さ", "Height"},
    {TCaptionId::NetLabelPort, S::NetWindow, "LabelPort", "ポート番号", "Port"},
    {TCaptionId::NetButtonStandby, S::NetWindow, "ButtonStandby", "待機", "Stand by"},
    {TCaptionId::NetLabelIP, S::NetWindow, "LabelIP", "接続先IP", "Connect IP"},
    {TCaptionId::NetLabelMan, S::NetWindow, "LabelMan", "最大人数", "MaxMember"},
    {TCaptionId::NetLabelLayer, S::NetWindow, "LabelLayer", "レイヤ数", "LayerNum"},
    {TCaptionId::NetLabelClientUser, S::NetWindow, "LabelClientUser", "ユーザ名", "UserName"},
    {TCaptionId::NetLabelServerUser, S::NetWindow, "LabelServerUser", "ユーザ名", "UserName"},
    {TCaptionId::NetLabelClientPassword, S::NetWindow, "LabelClientPassword", "パスワード",
     "Password"},
    {TCaptionId::NetLabelServerPassword, S::NetWindow, "LabelServerPassword", "パスワード",
     "Password"},
    {TCaptionId::MainHelp1, S::HelpMenu, "Help1", "ﾍﾙﾌﾟ(&H)", "Help(&H)"},
    {TCaptionId::MainN24, S::HelpMenu, "N24", "簡易ヘルプウィンドウ表示(&H)...",
     "Show help(&H)..."},
    {TCaptionId::MainJapaneseItem, S::HelpMenu, "JapaneseItem", "Japanese(&J)", "Japanese(&J)"},
    {TCaptionId::MainEnglishItem, S::HelpMenu, "EnglishItem", "English(&E)", "English(&E)"},
    {TCaptionId::NewCaption, S::NewWindow, "Caption", "新規作成", "New"},
    {TCaptionId::NewLabel3, S::NewWindow, "Label3", "幅", "Width"},
    {TCaptionId::NewLabel4, S::NewWindow, "Label4", "高さ", "Height"},
    {TCaptionId::ColorCaption, S::ColorWindow, "Caption", "カラーパレット", "Color Palette"},
    {TCaptionId::ColorPaintBox3Hint, S::ColorWindow, "PaintBox3",
     "良く使う色を保存出来ます。左クリックで取り出し、右クリックで現在の色をストック出来ます。",
     "You can stock colors. Click to get, RightClick to stock brush color."},
    {TCaptionId::LayerCaption, S::LayerTitle, "Caption", "レイヤー管理ウィンドウ", "Layer Window"},
    {TCaptionId::PreviewCaption, S::PreviewTitle, "Caption", "プレビュー表示", "Preview Window"},
    {TCaptionId::EzHelpCaption, S::EzHelpTitle, "Caption", "簡易ヘルプウィンドウ", "Help Window"},
    {TCaptionId::PenCaptionPrefix, S::PenWindow, "CaptionPrefix", "筆情報 : ", "BrushInfo : "},
    {TCaptionId::LayerLayerItem, S::LayerMenu, "LayerItem", "レイヤー", "Layer"},
    {TCaptionId::LayerMultiItem, S::LayerMenu, "MultiItem", "新規作成 (乗算レイヤ / 標準)",
     "NewLayer (MultiplyMode/Default)"},
    {TCaptionId::LayerAddItem, S::LayerMenu, "AddItem", "新規作成 (加算レイヤ)",
     "NewLayer (AddMode)"},
    {TCaptionId::LayerSubItem, S::LayerMenu, "SubItem", "新規作成 (減算レイヤ)",
     "NewLayer (SubtractMode)"},
    {TCaptionId::LayerDeleteItem, S::LayerMenu, "DeleteItem", "アクティブレイヤの削除",
     "Delete (Active layer)"},
    {TCaptionId::LayerEditItem, S::LayerMenu, "EditItem", "編集", "Edit"},
    {TCaptionId::LayerCombineItem, S::LayerMenu, "CombineItem", "表示部分の統合",
     "Combine (Shown layer)"},
    {TCaptionId::LayerCopyItem, S::LayerMenu, "CopyItem", "アクティブレイヤの複製",
     "Copy (Active layer)"},
    {TCaptionId::LayerCombLowerItem, S::LayerMenu, "CombLowerItem", "下のレイヤに統合",
     "Combine to lower layer"},
    {TCaptionId::LayerFilterItem, S::LayerMenu, "FilterItem", "フィルタ", "Filter"},
    {TCaptionId::LayerUpsideDownItem, S::LayerMenu, "UpsideDownItem", "アクティブレイヤの上下反転",
     "Vertical turn over (Active layer)"},
    {TCaptionId::LayerMirrorItem, S::LayerMenu, "MirrorItem", "アクティブレイヤの左右反転",
     "Horizontal turn over (Active layer)"},
    {TCaptionId::LayerNegaposiItem, S::LayerMenu, "NegaposiItem", "アクティブレイヤのネガポジ反転",
     "Reversal (Active layer)"},
    {TCaptionId::LayerRot180Item, S::LayerMenu, "Rot180Item", "アクティブレイヤの180度回転",
     "Rotate 180[deg] (Active layer)"},
    {TCaptionId::EnvCaption, S::EnvWindow, "Caption", "環境設定", "Preference"},
    {TCaptionId::EnvLabelJpeg, S::EnvWindow, "LabelJpeg", "JPEG保存品質", "JPEG Save Quality"},
    {TCaptionId::ResoLabelWidth, S::ResoWindow, "LabelWidth", "新規幅", "NewWidth"},
    {TCaptionId::ResoLabelWidth2, S::ResoWindow, "LabelWidth2", "新規幅", "NewWidth"},
    {TCaptionId::ResoLabelHeight, S::ResoWindow, "LabelHeight", "新規高さ", "NewHeight"},
    {TCaptionId::ResoLabelHeight2, S::ResoWindow, "LabelHeight2", "新規高さ", "NewHeight"},
    {TCaptionId::ResoCheckFixed, S::ResoWindow, "CheckFixed", "画像の縦横比の固定",
     "Fix width and height rate"},
    {TCaptionId::ResoLabelCaution, S::ResoWindow, "LabelCaution",
     "(注) 主に、画像の縮小に使ってください。", "(*) Use mainly minimize."},
    {TCaptionId::SizeLabelWidth, S::SizeWindow, "LabelWidth", "幅", "Width"},
    {TCaptionId::SizeLabelHeight, S::SizeWindow, "LabelHeight", "高さ", "Height"},
    {TCaptionId::SizeRadioButton1, S::SizeWindow, "RadioButton1", "左上寄せ", "TopLeft"},
    {TCaptionId::SizeRadioButton2, S::SizeWindow, "RadioButton2", "上寄せ", "Top"},
    {TCaptionId::SizeRadioButton3, S::SizeWindow, "RadioButton3", "右上寄せ", "TopRight"},
    {TCaptionId::SizeRadioButton4, S::SizeWindow, "RadioButton4", "左寄せ", "Left"},
    {TCaptionId::SizeRadioButton5, S::SizeWindow, "RadioButton5", "中央", "Center"},
    {TCaptionId::SizeRadioButton6, S::SizeWindow, "RadioButton6", "右寄せ", "Right"},
    {TCaptionId::SizeRadioButton7, S::SizeWindow, "RadioButton7", "左下寄せ", "BottomLeft"},
    {TCaptionId::SizeRadioButton8, S::SizeWindow, "RadioButton8", "下寄せ", "Bottom"},
    {TCaptionId::SizeRadioButton9, S::SizeWindow, "RadioButton9", "右下寄せ", "BottomRight"},
    {TCaptionId::EzHelpTabSheet1, S::EzHelpPage, "TabSheet1", "ショートカット", "Short cuts"},
    {TCaptionId::EzHelpLine1, S::EzHelpPage, "Memo1", "[Ctrl][+] / [F5] 『ズームイン』",
     "[Ctrl][+] / [F5]  \"ZoomIn\""},
    {TCaptionId::EzHelpLine2, S::EzHelpPage, "Memo1", "[Ctrl][-] / [F6] 『ズームアウト』",
     "[Ctrl][-] / [F6]  \"ZoomOut\""},
    {TCaptionId::EzHelpLine3, S::EzHelpPage, "Memo1", "[SPACE][Ctrl][クリック] 『ズームイン』",
     "[SPACE][Ctrl][Click] \"ZoomIn\""},
    {TCaptionId::EzHelpLine4, S::EzHelpPage, "Memo1",
     "[SPACE][Ctrl][Alt][クリック] 『ズームアウト』", "[SPACE][Ctrl][Alt][Click] \"ZoomOut\""},
    {TCaptionId::EzHelpLine5, S::EzHelpPage, "Memo1", "", ""},
    {TCaptionId::EzHelpLine6, S::EzHelpPage, "Memo1",
     "[Ctrl][Alt][+] 『ズームイン（ウィンドウサイズ自動変更）』",
     "[Ctrl][Alt][+] \"ZoomIn (Auto window resize)\""},
    {TCaptionId::EzHelpLine7, S::EzHelpPage, "Memo1",
     "[Ctrl][Alt][-] 『ズームアウト（ウィンドウサイズ自動変更）』",
     "[Ctrl][Alt][-] \"ZoomOut (Auto window resize)\""},
    {TCaptionId::EzHelpLine8, S::EzHelpPage, "Memo1",
     "[Ctrl][Z] 『アンドゥ （各レイヤに対して最大８回）』",
     "[Ctrl][Z] \"Undo (Max 8 times /layer)\""},
    {TCaptionId::EzHelpLine9, S::EzHelpPage, "Memo1", "", ""},
    {TCaptionId::EzHelpLine10, S::EzHelpPage, "Memo1", "[Delete] 『アクティブレイヤを無色化する』",
     "[Delete] \"Clear layer\""},
    {TCaptionId::EzHelpLine11, S::EzHelpPage, "Memo1",
     "[Insert] 『アクティブレイヤを描画色で塗りつぶす』",
     "[Insert] \"Fill layer use brush color\""},
    {TCaptionId::EzHelpLine12, S::EzHelpPage, "Memo1", "", ""},
    {TCaptionId::EzHelpLine13, S::EzHelpPage, "Memo1", "[SPACE][ドラッグ] 『表示画面のスクロール』",
     "[SPACE][Drag] \"Scroll view\""},
    {TCaptionId::EzHelpLine14, S::EzHelpPage, "Memo1",
     "[Alt][ドラッグ] 『表示画面の一時的な回転 ([Alt]で戻る)』",
     "[Alt][Drag] \"Rotate view ([Alt] to return)\""},
    {TCaptionId::EzHelpLine15, S::EzHelpPage, "Memo1",
     "[Ctrl][Alt][ドラッグ] 『横移動で、ペンサイズを変更』",
     "[Ctrl][Alt][Drag] \"Change pen width\""},
    {TCaptionId::EzHelpLine16, S::EzHelpPage, "Memo1",
     "[右クリック] 又は [Shift]『スポイト：カーソル位置の色を、描画色に取り込む』",
     "[Right click] or [Shift] \"Spoit: Pick up cursor position's color\""},
    {TCaptionId::EzHelpLine17, S::EzHelpPage, "Memo1",
     "[Ctrl+スポイト] 『アクティブレイヤの色を取り込む』",
     "[Ctrl+Spoit] \"Pick up ActiveLayer's color"},
    {TCaptionId::EzHelpLine18, S::EzHelpPage, "Memo1", "", ""},
    {TCaptionId::EzHelpLine19, S::EzHelpPage, "Memo1",
     "[Tab]  『ツールウィンドウの表示・非表示切り替え』", "[Tab] \"Show/Hide, ToolWindow\""},
    {TCaptionId::EzHelpLine20, S::EzHelpPage, "Memo1", "[A] 『描画ツール・ペンに切り替え』",
     "[A] \"BrushTool/ Pen\""},
    {TCaptionId::EzHelpLine21, S::EzHelpPage, "Memo1", "[S] 『描画ツール・水彩に切り替え』",
     "[S] \"BrushTool/ Watercolor\""},
    {TCaptionId::EzHelpLine22, S::EzHelpPage, "Memo1", "[D] 『描画ツール・水滴に切り替え』",
     "[D] \"BrushTool/ Blur\""},
    {TCaptionId::EzHelpLine23, S::EzHelpPage, "Memo1", "[F] 『描画ツール・消しゴムに切り替え』",
     "[F] \"BrushTool/ Eraser\""},
    {TCaptionId::EzHelpLine24, S::EzHelpPage, "Memo1", "[E] 『描画ツールの、ひとつ左の設定にする』",
     "[E] \"BrushTool/ Change to left setting\""},
    {TCaptionId::EzHelpLine25, S::EzHelpPage, "Memo1", "[R] 『描画ツールの、ひとつ右の設定にする』",
     "[R] \"BrushTool/ Change to right setting\""},
    {TCaptionId::EzHelpLine26, S::EzHelpPage, "Memo1",
     "[ぼかし筆にダブルクリックで切りかえ] 『旧ぼかし筆に』",
     "[Change to Blur with double click] \"Former blur brush\""},
    {TCaptionId::EzHelpLine27, S::EzHelpPage, "Memo1", "", ""},
    {TCaptionId::EzHelpLine28, S::EzHelpPage, "Memo1",
     "[Ctrl+レイヤ可視/不可視ボタンのクリック] 可視/不可視状態の全体反転』",
     "[Ctrl+ Layer visible button] \"Set the layer visible inverse\""},
};

// Proves at compile time that the table can be indexed by id. A swapped, duplicated or skipped row
// makes some Id differ from its index and stops the build, where CaptionRow would otherwise return
// another caption's text without any sign of it.
constexpr bool CaptionsInIdOrder() {
    for (size_t i = 0; i < std::size(Captions); ++i)
        if (static_cast<size_t>(Captions[i].Id) != i) return false;
    // The loop alone would accept a table whose last rows are missing, since the rows present
    // still match their indexes. Comparing the size with Count catches that, and also a row too
    // many.
    return std::size(Captions) == static_cast<size_t>(TCaptionId::Count);
}
static_assert(CaptionsInIdOrder(), "one caption row per id, in id order");

// SectionRows takes one unbroken run of rows, so a section must not be split. Requiring that the
// section value never falls from one row to the next ensures this: a section that reappeared after
// a later one would be a step down.
constexpr bool SectionsInOrder() {
    // Starts at 1 because each row is compared with the one before it. Equal neighbours pass, as
    // they belong to the same section, and a section without rows passes too.
    for (size_t i = 1; i < std::size(Captions); ++i)
        if (Captions[i].Section < Captions[i - 1].Section) return false;
    return true;
}
static_assert(SectionsInOrder(), "caption rows grouped by section, in section order");

// The host stands at the front of the Japanese sentence but in the middle of the English one,
// hence one piece here and two below. The leading space keeps the host apart from the text that
// follows it.
const char UploadJapanese[] = " にアップロード出来ない形式ですが、宜しいですか？";
const char UploadEnglishHead[] = "This format never upload to ";
const char UploadEnglishTail[] = ", OK?";

// With a start position of 0, rfind can match only at the very beginning, so the rest of the
// string is not searched. The comparison is case-sensitive.
bool StartsWith(const std::string& s, const char* prefix) {
    return s.rfind(prefix, 0) == 0;
}

// Reads one environment variable and treats an empty value like an unset one, so that LC_ALL set
// to "" does not hide LC_MESSAGES or LANG.
std::optional<std::string> Variable(const char* name) {
    const char* v = std::getenv(name);
    if (v == nullptr || *v == 0) return std::nullopt;
    // Copied at once, because the buffer getenv points to belongs to the environment and may
    // change with a later call that modifies it.
    return std::string(v);
}

} // namespace

// The registry behind the handles. The header only declares it, so the functions that look inside
// it are defined in this file, after this point. Entries stay in the order of registration, which
// is also the order in which the hooks of one section run.
struct TLanguageHook::THooks {
    struct TEntry {
        uint64_t Id;
        TTextSection Section;
        TLocalize::THook Hook;
    };
    std::vector<TEntry> Entries;
    // Counting starts at 1, which leaves 0 as the id of an empty handle. Ids are not handed out
    // again after a removal.
    uint64_t NextId = 1;

    // Looks an entry up by id, and gives null when it has been removed. The pointer goes into the
    // vector, so it holds only until Entries is next changed.
    const TEntry* Find(uint64_t id) const {
        for (const TEntry& e : Entries)
            if (e.Id == id) return &e;
        return nullptr;
    }
};

// Ties the registration to the handle's lifetime: a window that keeps the handle as a member is no
// longer called once it is destroyed.
TLanguageHook::~TLanguageHook() {
    Reset();
}

// Passes the registration on without touching the registry, as the entry is known by its id and
// not by the address of its handle.
TLanguageHook::TLanguageHook(TLanguageHook&& other) noexcept
    : FHooks(std::move(other.FHooks)), FId(other.FId) {
    // Moving an integer only copies it, so the source is emptied by hand. Otherwise both handles
    // would carry the same id, and only one of them may remove the entry.
    other.FHooks.reset();
    other.FId = 0;
}

// The handle may already hold a registration, which has to be removed before the new one replaces
// it.
TLanguageHook& TLanguageHook::operator=(TLanguageHook&& other) noexcept {
    // On self-assignment the Reset below would remove the very hook that is to be kept.
    if (this != &other) {
        Reset();
        FHooks = std::move(other.FHooks);
        FId = other.FId;
        other.FHooks.reset();
        other.FId = 0;
    }
    return *this;
}

// Can be called repeatedly and on an empty handle, where it does nothing more than clear the
// fields again.
void TLanguageHook::Reset() {
    // The lock fails once the localizer and its registry are gone, so a handle may outlive the
    // TLocalize that issued it. Ids are unique, so at most one entry is erased.
    if (auto hooks = FHooks.lock())
        std::erase_if(hooks->Entries, [id = FId](const THooks::TEntry& e) { return e.Id == id; });
    FHooks.reset();
    FId = 0;
}

// The span covers static storage, so it stays valid for the whole run of the program, as do the
// texts its rows point to.
std::span<const TTextVariableRow> TextVariableRows() {
    return TextVariables;
}

std::span<const TCaptionRow> CaptionRows() {
    return Captions;
}

// Indexes directly, without a search or a range check. The id must be a real row id below Count;
// Count itself would read past the end of the table.
const TCaptionRow& CaptionRow(TCaptionId id) {
    return Captions[static_cast<size_t>(id)];
}

// Works only because the rows of a section lie next to each other, as SectionsInOrder verifies.
// The result is a view into the table and copies nothing.
std::span<const TCaptionRow> SectionRows(TTextSection section) {
    // When the section has no rows this gives the end of the table; the second search then starts
    // and stops there too, and the span is empty.
    const auto* first = std::find_if(std::begin(Captions), std::end(Captions),
                                     [&](const TCaptionRow& r) { return r.Section == section; });
    // Searches on from the first match to the first row of another section. For the last section
    // there is none, and the end of the table closes the span.
    const auto* last = std::find_if(first, std::end(Captions),
                                    [&](const TCaptionRow& r) { return r.Section != section; });
    return {first, last};
}

// The registry is shared so that handles can refer to it weakly and notice when it is gone.
// Creating it needs the complete THooks, which is why the constructor is defined here.
TLocalize::TLocalize() : FHooks(std::make_shared<TLanguageHook::THooks>()) {}

TLocalize::~TLocalize() = default;

// Only registers the hook and does not call it. A window that registers after the language was
// applied hears nothing until the next ApplyLanguage.
TLanguageHook TLocalize::AddHook(TTextSection section, THook hook) {
    const uint64_t id = FHooks->NextId++;
    FHooks->Entries.push_back({id, section, std::move(hook)});
    // The handle gets a weak reference to the registry, so it does not keep the registry alive.
    // Dropping the returned handle would remove the hook again at once.
    return TLanguageHook(FHooks, id);
}

void TLocalize::SetUploadPageUrl(std::string url) {
    FUploadPageUrl = std::move(url);
}

// Has to come before the ApplyLanguage whose message is to name this host, since storing the
// address does not rebuild the message.
void TLocalize::ReadUploadPageUrl(const TSettingsStore& settings) {
    SetUploadPageUrl(settings.Get(setting::UploadPageURL));
}

// May be called again at any time to switch languages: all text variables are overwritten and
// every hook still registered gets its rows anew. The variables are filled before the first hook
// runs, so a hook that reads Texts, Language or Caption already sees the new language.
void TLocalize::ApplyLanguage(uint8_t language) {
    // Normalized here so that later comparisons meet only the two known values; a 7, for example,
    // is stored as Japanese.
    FLanguage = language == LangEnglish ? LangEnglish : LangJapanese;
    FApplied = true;
    for (const TTextVariableRow& row : TextVariables)
        FTexts.*row.Variable = FLanguage == LangEnglish ? row.English : row.Japanese;
    const std::string host = UrlHost(FUploadPageUrl);
    FTexts.MsgProtectedExportConfirm = FLanguage == LangEnglish
                                           ? UploadEnglishHead + host + UploadEnglishTail
                                           : host + UploadJapanese;

    // A hook may add or remove hooks: each section runs the hooks registered
    // when its turn comes and still registered when they are called.
    for (int s = 0; s < static_cast<int>(TTextSection::Count); ++s) {
        const auto section = static_cast<TTextSection>(s);
        // Collects ids instead of walking Entries while the hooks run, since adding or removing a
        // hook would invalidate the iteration. A hook added to this same section during its turn
        // is therefore not in the list and waits for the next ApplyLanguage, while one added to a
        // later section still runs in this pass.
        std::vector<uint64_t> ids;
        for (const auto& e : FHooks->Entries)
            if (e.Section == section) ids.push_back(e.Id);
        const auto rows = SectionRows(section);
        for (uint64_t id : ids) {
            const auto* entry = FHooks->Find(id);
            // A hook called earlier in this turn may have removed this one, for example by
            // destroying the window that holds its handle.
            if (entry == nullptr) continue;
            // Called through a copy, because the hook may change Entries while it runs. That could
            // move or destroy the stored function in the middle of its own call, and would leave
            // entry dangling.
            const THook hook = entry->Hook;
            hook(*this, rows);
        }
    }
}

// Returns the lines as strings in table order, blank ones included, so line n of the help is at
// index n - 1.
std::vector<std::string> TLocalize::EzHelpLines() const {
    std::vector<std::string> lines;
    // The section also holds the caption of the tab, EzHelpTabSheet1, which is not a line of the
    // memo. The id range leaves it out and relies on the line ids being consecutive in the enum.
    for (const TCaptionRow& row : SectionRows(TTextSection::EzHelpPage))
        if (row.Id >= TCaptionId::EzHelpLine1 && row.Id <= TCaptionId::EzHelpLine28)
            lines.emplace_back(row.Text(FLanguage));
    return lines;
}

// Narrows the address step by step: scheme, then everything from the path on, then user
// information, then the port. The order matters, because the characters searched for in one step
// may also occur in a part that an earlier step removes. An address with neither scheme leaves
// rest empty, and so the result too.
std::string UrlHost(const std::string& url) {
    std::string rest;
    for (const char* scheme : {"http://", "https://"}) {
        std::string lower(url.substr(0, std::string(scheme).size()));
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (lower == scheme) rest = url.substr(lower.size());
    }
    // Cutting here first keeps an '@' or ':' in the path or query, as in "/up?to=a@b", from being
    // taken for part of the host. With none of these characters find_first_of gives npos, and
    // substr takes the whole rest.
    const size_t end = rest.find_first_of("/?#");
    std::string authority = rest.substr(0, end);
    // The user information goes before the port is looked for, since it may contain a colon
    // itself: from "user:word@host:80" the search for ':' would otherwise return "user". Taking
    // the last '@' also copes with one inside the user information.
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) authority.erase(0, at + 1);
    // An IPv6 address is written in brackets and has colons of its own, so it is cut at the
    // closing bracket instead: "[::1]:8080" gives "[::1]". Without a closing bracket there is no
    // usable host, and the result is empty.
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        return close == std::string::npos ? std::string() : authority.substr(0, close + 1);
    }
    // Without a port, find gives npos and the whole authority is returned.
    return authority.substr(0, authority.find(':'));
}

// The values follow the order of the struct's fields, which are filled by position.
TLocaleEnvironment TLocaleEnvironment::FromProcess() {
    return {Variable("LC_ALL"), Variable("LC_MESSAGES"), Variable("LANG")};
}

// Takes the environment as a parameter instead of reading it, so the result depends on the given
// values alone. Only the first variable that is set counts: with LC_MESSAGES "en_US.UTF-8" and
// LANG "ja_JP.UTF-8" the answer is English, and LANG is not looked at.
uint8_t LocaleLanguage(const TLocaleEnvironment& env) {
    const std::optional<std::string>* chosen = nullptr;
    // Ordered by precedence, the same as for POSIX message locales. The check for empty text also
    // covers a TLocaleEnvironment that was not filled by FromProcess.
    for (const auto* v : {&env.LcAll, &env.LcMessages, &env.Lang})
        if (v->has_value() && !(*v)->empty()) {
            chosen = v;
            break;
        }
    if (chosen == nullptr) return LangJapanese;
    const std::string& value = **chosen;
    // "C" and "POSIX" must match in full and "C." as a prefix, so "C.UTF-8" counts as the plain C
    // locale. Case matters: "ca_ES.UTF-8" matches none of these and gives English.
    if (StartsWith(value, "ja") || value == "C" || StartsWith(value, "C.") || value == "POSIX")
        return LangJapanese;
    return LangEnglish;
}

// A stored false is a choice too and gives English even under a Japanese locale; only a missing
// value lets the locale decide.
uint8_t ChooseLanguage(std::optional<bool> japanese, const TLocaleEnvironment& env) {
    if (japanese.has_value()) return *japanese ? LangJapanese : LangEnglish;
    return LocaleLanguage(env);
}

// Passes the setting on as an optional, so that an absent setting stays distinct from one stored
// as false.
uint8_t ChooseLanguage(const TSettingsStore& settings, const TLocaleEnvironment& env) {
    return ChooseLanguage(settings.Find(setting::Japanese), env);
}

} // namespace velmora
