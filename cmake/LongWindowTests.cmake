# The window tests, besides the roads, that took more than a minute each under ThreadSanitizer (two runs on 8 cores,
# eight tests side by side): the extractions through the X server, the tests that start the program and kill it, the
# brush tools one after another, the raw file dialogs and the shape change tool's warps. They carry the CTest label
# "long", which the ThreadSanitizer pass of the CI leaves out so the whole plan fits its time; every other pass runs
# them.
set(TREVIX_LONG_WINDOW_TESTS
  BrushToolXvfbTest.EachBrushToolChosenOnThePaletteWorksOnAPhotoByDrag
  CrashRecoveryTwice.KilledAgainRightAfterRecoveryTheWorkComesBack
  CrashRecoveryXvfb.KilledAfterTwoEditsThePageComesBackWithTheLastStepsPixels
  DevelopFileGui.TheFilmDialogFollowsADroppedRawFileAfterTheDropEnded
  DevelopFileGui.TheWizardFollowsAPhotoOpenedInStartModeZeroWithTheSettingOn
  InOutExtractionXvfb.StrokesThroughTheXServerThenSpaceExtractTheObjectWithinThePinnedError
  PageMemoryCrashXvfb.KilledBetweenSwitchesBothPagesAreRecovered
  PageMemoryCrashXvfb.KilledInsideASwapOutTheHalfFileNeverReplacesTheWholeOne
  PolygonExtractionXvfbTest.OutlinesAndSeedsThroughTheXServerExtractTheObjectWithinThePinnedError
  ShapeChangeToolXvfbTest.AFacesMouthIsPushedIntoASmileWithTheRealWorker
)
