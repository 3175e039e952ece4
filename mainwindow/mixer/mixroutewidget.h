#pragma once

#include <QVector>
#include <QWidget>

namespace Ui { class MixRouteWidget; }
class MixControl;

// A column of the ten mixer rows of one output. No screen creates it.
class MixRouteWidget : public QWidget
{
    Q_OBJECT
public:
    explicit MixRouteWidget(QWidget *parent = nullptr);
    ~MixRouteWidget() override;

    void SetChannel(int ch);
    void RefreshFromData();
    MixControl *Row(int input) const;

private:
    Ui::MixRouteWidget *ui;
    int m_channel = -1;
    QVector<MixControl *> m_rows;
};
