#include "language.h"
#include "globals.h"

#include <QCoreApplication>
#include <QSettings>

SetLanguage::SetLanguage()
    : QObject(nullptr)
    , m_translator(new QTranslator)
{
}

SetLanguage *SetLanguage::instance()
{
    // Lives until exit, like the translator it owns.
    static SetLanguage *const self = new SetLanguage;
    return self;
}

void SetLanguage::setLanguage(int language)
{
    if (language == m_language)
        return;
    if (language == 1) {
        QCoreApplication::removeTranslator(m_translator);
        if (!m_translator->load(QStringLiteral(":/Language/QT_English.qm")))
            return;
        QCoreApplication::installTranslator(m_translator);
    } else {
        QCoreApplication::removeTranslator(m_translator);
    }
    m_language = language;
    emit LanguageChaned();
}

void ApplyStartupLanguage(const QLocale &system)
{
    {
        QSettings settings(g_SettingsOrg, g_AppSetting);
        bool number = false;
        const int stored = settings.value(g_KeyLang, 0).toInt(&number);
        // Anything else shows Chinese; taken as such, no screen reads it
        // as a third language.
        g_Language = number && stored >= 0 && stored <= 2 ? stored : 2;
    }
    SetLanguage *lang = SetLanguage::instance();
    if (g_Language == 0) {
        g_Language = system.language() == QLocale::Chinese ? 2 : 1;
        if (g_Language == 1)
            lang->setLanguage(1);
    } else if (g_Language == 1) {
        lang->setLanguage(1);
    }
}

bool IsEnglishUi()
{
    return g_Language == 1;
}
