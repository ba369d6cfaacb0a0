#include "res/AboutTemplate.h"

#include <array>

#include "AboutTexts.h"
#include "res/ResourceIds.h"

namespace quorvel::res {
namespace {

using K = ControlKind;

// Positions and sizes in dialog units. The title has two blanks before "Version", and
// each link label two after its prefix.
constexpr std::array<ControlTemplate, 6> kAboutControls{{
    {-1, K::Icon, 11, 17, 20, 20, ""},
    {-1, K::CenterLabelNoPrefix, 40, 10, 153, 8, "Quorvel  Version 1.03"},
    {-1, K::CenterLabel, 37, 29, 163, 8, QUORVEL_ABOUT_AUTHOR_LINE},
    {ID_OK, K::DefaultButton, 204, 7, 50, 16, "OK"},
    {IDC_MAIL_LINK, K::CenterLabel, 54, 42, 152, 8, "E-mail:  " QUORVEL_ABOUT_MAILBOX},
    {IDC_WEB_LINK, K::CenterLabel, 7, 55, 247, 8, "www:  " QUORVEL_ABOUT_SITE_SHOWN},
}};

constexpr DialogTemplate kAboutTemplate{IDD_ABOUTBOX, "About Quorvel", 261, 77, kAboutControls};

constexpr const char kMailTarget[] = "mailto:\"" QUORVEL_ABOUT_AUTHOR_NAME "\"<" QUORVEL_ABOUT_MAILBOX
                                     ">?subject=\"Программа Quorvel\"";

}  // namespace

const DialogTemplate& aboutTemplate()
{
    return kAboutTemplate;
}

const char* aboutMailTarget()
{
    return kMailTarget;
}

const char* aboutWebTarget()
{
    return QUORVEL_ABOUT_SITE;
}

}  // namespace quorvel::res
