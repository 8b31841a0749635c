// The registrations of the scheme flow's batch dialog and image-size question.
#include "Src/Dialogs/Batch/SchemeFlowDialogs.h"

#include <utility>

namespace
{
// The function-local static is constructed on first call, so a registration made during another
// file's static initialisation still finds a valid object.
SchemeBatchDialogFactory& BatchFactory()
{
    static SchemeBatchDialogFactory s_factory;
    return s_factory;
}

ImageSizeQuestion& Question()
{
    static ImageSizeQuestion s_question;
    return s_question;
}
} // namespace

void RegisterSchemeBatchDialog(SchemeBatchDialogFactory factory)
{
    BatchFactory() = std::move(factory);
}

bool HasSchemeBatchDialog()
{
    return static_cast<bool>(BatchFactory());
}

std::unique_ptr<ISchemeBatchDialog> MakeSchemeBatchDialog()
{
    // Calling an empty std::function throws, so the registration is tested first and a missing one
    // gives null.
    return BatchFactory() ? BatchFactory()() : nullptr;
}

void RegisterImageSizeQuestion(ImageSizeQuestion question)
{
    Question() = std::move(question);
}

bool HasImageSizeQuestion()
{
    return static_cast<bool>(Question());
}

bool AskImageSizeType(uint8_t* pParam, int nLength)
{
    // The tests run left to right, so the question only ever gets a non-null record of positive
    // length.
    return Question() && pParam && nLength > 0 && Question()(pParam, nLength);
}
