#include "language.h"
#include "globals.h"
#include "settingsstore.h"

#include <QCoreApplication>
#include <QLibraryInfo>

SetLanguage::SetLanguage()
    : QObject(nullptr)
    , m_translator(new QTranslator)
    , m_toolkitTranslator(new QTranslator)
{
    // Debian's qttranslations5-l10n; without it the toolkit's texts stay English.
    m_toolkitLoaded = m_toolkitTranslator->load(QStringLiteral("qtbase_zh_CN"),
                                                QLibraryInfo::location(QLibraryInfo::TranslationsPath));
}

SetLanguage *SetLanguage::instance()
{
    // Lives until exit, like the translators it owns.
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
        // The toolkit's source texts are English.
        QCoreApplication::removeTranslator(m_toolkitTranslator);
    } else {
        QCoreApplication::removeTranslator(m_translator);
        if (m_toolkitLoaded) {
            // Installing adds to a list: once only.
            QCoreApplication::removeTranslator(m_toolkitTranslator);
            QCoreApplication::installTranslator(m_toolkitTranslator);
        }
    }
    m_language = language;
    emit LanguageChaned();
}

void ApplyStartupLanguage(const QLocale &system)
{
    {
        SettingsStore settings(g_AppSetting);
        bool number = false;
        const int stored = settings.value(g_KeyLang, 0).toInt(&number);
        // Anything else shows Chinese; taken as such, no screen reads it
        // as a third language.
        g_Language = number && stored >= 0 && stored <= 2 ? stored : 2;
    }
    if (g_Language == 0)
        g_Language = system.language() == QLocale::Chinese ? 2 : 1;
    // Chinese too: the program's texts need nothing, the toolkit's do.
    SetLanguage::instance()->setLanguage(g_Language);
}

bool IsEnglishUi()
{
    return g_Language == 1;
}
