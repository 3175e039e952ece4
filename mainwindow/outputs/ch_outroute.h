#pragma once

#include <QWidget>

namespace Ui { class CH_OutRoute; }
class CH_Map_Button;
class myPushButton;
class NumSpin;
class PixmapSlider;

// One output channel's strip: the channel button that selects the output
// and the speaker-type button. The form's phase, mute, gain and delay
// controls lie below the part of the strip the window shows.
class CH_OutRoute : public QWidget
{
    Q_OBJECT
public:
    explicit CH_OutRoute(QWidget *parent = nullptr);
    ~CH_OutRoute() override;

    void InitDlg();
    void SetRouteID(int id);
    int RouteID() const { return m_routeID; }
    void SetSelectedStyle(bool selected);
    void RefreshFromData();
    // Mute, phase, gain and delay as the image holds them; no restyling, so
    // it is cheap enough for every step of a drag elsewhere.
    void ShowOutputValues();
    void RetranslateUi();
    void SetTypeBtnEnabled(bool locked);
    void UpdateTypeText();
    void RefreshDelayUnit();

    // The selection look the strip shows (selected or link-highlighted).
    bool HasSelectedStyle() const { return m_selectedStyle; }

    myPushButton *ChannelButton() const;
    CH_Map_Button *TypeButton() const;
    myPushButton *PhaseButton() const;
    myPushButton *MuteButton() const;
    NumSpin *GainSpin() const;
    PixmapSlider *GainSlider() const;
    NumSpin *DelaySpin() const;

    // The type button's style sheet for a selection state in the current
    // language.
    static QString TypeButtonStyle(bool selected);

public slots:
    void on_QButton_CH_clicked();
    void on_QCH_B_Pharse_clicked();
    void on_QCH_B_Mute_clicked();
    void On_CHType_Changed();
    void On_Change_PhaseType(int mPhaseType);
    void On_SPDelay_Changed(int nDelay);
    void On_DialDelay_Changed(int nDelay);
    void On_Change_GainToSlider(int m_Gain);
    void On_Change_GainToSpin(int m_Gain);

signals:
    void routeIDChanged(int);
    void update_LinkCHGain(int);
    // The channel button asked for this strip's output to be selected.
    void channelClicked(int route);
    // A speaker type was chosen on this strip: the panels that show the
    // selected output, and the time-alignment panel, refresh from it.
    void typeChanged(int route);

private:
    bool isCurrent() const;
    void setPhasePictures();
    void reapplyStyle();

    Ui::CH_OutRoute *ui;
    int m_routeID = 0;
    bool m_selectedStyle = false;
};
