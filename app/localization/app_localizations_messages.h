#pragma once

// The catalogue's constant messages: accessor name and Korean text. The other languages' texts are the
// exact translation table's rows for these Korean texts (translations.json), so each wording is kept once.
// Used as an X-macro: X(accessorName, u"Korean text").
#define DORVALINK_CATALOGUE_CONSTANT_MESSAGES(X) \
    /* Export run and progress */ \
    X(creatingPdfsTitle, u"PDF 만드는 중") \
    X(stoppingLabel, u"중단하는 중…") \
    X(pdfCreationStoppedTitle, u"PDF 만들기 중단됨") \
    X(generationStoppedTitle, u"생성이 중단됐어요") \
    X(cannotStartGenerationTitle, u"생성을 시작할 수 없어요") \
    X(somePdfsCreatedTitle, u"일부 PDF 만들기 완료") \
    X(pdfCreationCompleteTitle, u"PDF 만들기 완료") \
    X(couldNotCreatePdfsTitle, u"PDF를 만들지 못했습니다") \
    X(stopButton, u"중단") \
    X(stoppingSafelyMessage, u"안전하게 중단하는 중입니다. 이미 저장된 파일과 폴더는 그대로 남습니다.") \
    X(stopRequestedMessage, u"중단 요청을 받았어요. 현재 처리 단계가 끝나기를 기다리고 있어요. 완료된 PDF는 보관돼요.") \
    X(failedFilesTitle, u"만들지 못한 파일") \
    X(noPdfsSavedMessage, u"저장된 PDF는 없어요.") \
    X(openFolderButton, u"폴더 열기") \
    X(openCompletedFilesButton, u"완료 파일 열기") \
    X(outputFolderLabel, u"출력 폴더") \
    X(completedFoldersHint, u"아래 폴더는 예정된 PDF가 모두 저장되어 공유할 수 있습니다. 목록에 없는 폴더는 아직 완성되지 않았습니다.") \
    X(couldNotOpenFolderMessage, u"폴더를 열지 못했습니다. 위 경로에서 폴더가 있는지 확인해 주세요.") \
    X(temporaryFilesCleanedNextRunMessage, u"임시 파일은 다음 실행 시 정리해요.") \
    X(workerExitDelayedMessage, u"작업 프로세스의 종료 확인이 지연돼요. 창 닫기는 계속 진행하며, 임시 파일은 종료 확인 뒤 정리해요.") \
    X(unsafeOutputLocationMessage, u"이 저장 위치에서는 파일을 안전하게 확인할 수 없어요. 다른 저장 위치를 선택해 주세요.") \
    X(pdfProcessingFailedMessage, u"PDF를 처리하지 못했어요. 원본 파일과 설정을 확인해 주세요.") \
    /* Processing stages */ \
    X(stageOpeningPdf, u"PDF 여는 중") \
    X(stageCheckingPageLimits, u"페이지 처리 한도 확인 중") \
    X(stageCombiningContent, u"본문·워터마크 합성 중") \
    X(stageSavingPdf, u"PDF 저장 중") \
    X(stageSavingSecurity, u"보안 설정 저장 중") \
    X(stageCompressingImages, u"이미지 압축 중") \
    X(stageRasterizing, u"이미지화 준비·처리 중") \
    X(processingLabel, u"처리 중…") \
    /* Processing limits and advice */ \
    X(pageLimitPreventedStartMessage, u"페이지 처리 한도를 확인한 결과, 아직 PDF 생성을 시작하지 않았어요. 설정이나 원본 파일을 조정해 주세요.") \
    X(memoryBudgetExceededMessage, u"문서가 처리 메모리 예산을 초과합니다. PDF를 나누거나 원본 이미지 용량을 줄여주세요.") \
    X(processingSizeLimitStoppedMessage, u"문서의 처리 크기가 한도를 넘어 작업을 멈췄어요. 완료된 PDF는 보관돼요.") \
    X(lowerDpiAdvice, u"150 DPI로 낮추거나, 페이지가 많은 PDF를 나눠 다시 시도해 주세요.") \
    X(splitManyPagesAdvice, u"페이지가 많은 PDF를 나누거나 원본 이미지 용량을 줄여 다시 시도해 주세요.") \
    X(splitPdfAdvice, u"PDF를 나누거나 원본 이미지 용량을 줄여 다시 시도해 주세요.") \
    X(embeddedDecodeLimitAdvice, u"페이지 이미지의 압축 해제 용량이 처리 한도를 넘어요. 원본 이미지 해상도를 줄여 주세요.") \
    X(pagePixelsLimitAdvice, u"페이지 크기가 처리 한도를 넘어요. 페이지의 실제 크기를 줄여 다시 시도해 주세요.") \
    X(pdfBytesLimitAdvice, u"PDF 데이터가 처리 한도를 넘어요. PDF를 나누거나 원본 이미지 용량을 줄여 주세요.") \
    /* Backup, sharing and import */ \
    X(backupAndRestoreTitle, u"백업 및 복원") \
    X(createShareBackupTitle, u"동료 공유용 백업 만들기") \
    X(fullTransferLabel, u"전체 이전용") \
    X(sharedBackupLabel, u"동료 공유용") \
    X(encryptedLabel, u"암호화됨") \
    X(notEncryptedLabel, u"암호화되지 않음") \
    X(encryptionLabel, u"암호화") \
    X(selectSomethingToShareMessage, u"공유할 워터마크 문구·그룹·레시피를 하나 이상 선택하세요.") \
    X(groupSelectionIncludesChildrenHint, u"그룹을 선택하면 하위 그룹과 그 안의 워터마크 문구도 자동으로 포함됩니다.") \
    X(watermarkTextLabel, u"워터마크 문구") \
    X(groupsLabel, u"그룹") \
    X(recipesLabel, u"레시피") \
    X(noItemsToSelectMessage, u"선택할 항목이 없습니다.") \
    X(encryptionRecommendedHint, u"권장: 암호를 받은 동료만 내용을 읽을 수 있습니다.") \
    X(unencryptedWarning, u"주의: 파일을 가진 누구나 워터마크 문구 정보를 읽을 수 있습니다.") \
    X(backupPasswordLabel, u"백업 암호") \
    X(confirmBackupPasswordLabel, u"백업 암호 확인") \
    X(enterBackupPasswordTitle, u"백업 암호 입력") \
    X(backupPasswordHint, u"암호 12자 이상") \
    X(confirmPasswordLabel, u"암호 확인") \
    X(backupPasswordRulesHint, u"암호는 12자 이상 입력하세요. 앱에 저장되지 않으며 분실하면 복구할 수 없습니다.") \
    X(verificationOnlyPasswordHint, u"이 암호는 확인에만 사용되며 저장되지 않습니다.") \
    X(backupPasswordTooShortMessage, u"백업 암호는 12자 이상이어야 합니다.") \
    X(backupPasswordsDoNotMatchMessage, u"두 암호가 일치하지 않습니다.") \
    X(importPreviewTitle, u"가져오기 미리보기") \
    X(mergeLabel, u"합치기") \
    X(mergeDescription, u"기존 값을 유지하고 충돌 항목은 별도 사본으로 추가합니다.") \
    X(replaceAllLabel, u"전체 교체") \
    X(replaceAllDescription, u"현재 자료를 안전 백업한 뒤 백업 내용으로 교체합니다.") \
    X(sharedBackupCannotReplaceMessage, u"동료 공유 파일은 전체 교체에 사용할 수 없습니다.") \
    X(useBackupTaskTextsLabel, u"백업의 이번 작업 문구로 변경") \
    X(applyBackupLastSettingsLabel, u"백업의 마지막 설정 적용") \
    X(importIsSafeHint, u"취소하거나 검증·저장에 실패하면 현재 자료는 변경되지 않습니다.") \
    X(backUpAndReplaceButton, u"안전 백업 후 교체") \
    X(selectButton, u"선택") \
    /* Account and sign-in */ \
    X(signInButton, u"로그인") \
    X(signInToAppTitle, u"앱에 로그인") \
    X(signUpTab, u"회원가입") \
    X(signUpButton, u"가입하기") \
    X(createAccountTitle, u"계정 만들기") \
    X(signUpDescription, u"이메일과 비밀번호로 가입합니다.\n처음 한 번만 이메일 확인이 필요합니다.") \
    X(emailAddressLabel, u"이메일 주소") \
    X(passwordLabel, u"비밀번호") \
    X(passwordLengthHint, u"8자 이상") \
    X(resetPasswordTitle, u"비밀번호 재설정") \
    X(forgotPasswordButton, u"비밀번호 찾기") \
    X(resetPasswordDescription, u"가입한 이메일로 재설정 링크를 보내드립니다.") \
    X(sendResetEmailButton, u"재설정 메일 보내기") \
    X(emailLinkSignInTitle, u"이메일 링크로 로그인") \
    X(useEmailLinkButton, u"이메일 링크 사용") \
    X(emailLinkDescription, u"비밀번호를 사용할 수 없을 때 이메일 링크로 로그인하세요.") \
    X(sendSignInLinkButton, u"로그인 링크 보내기") \
    X(autofillLabel, u"이메일·비밀번호 자동 채움") \
    X(autofillDescription, u"로그아웃 후에도 이 기기의 보안 저장소에 보관합니다. 로그인은 직접 누르세요.") \
    X(autofillReadFailedMessage, u"보안 저장소에서 자동 채움 정보를 읽지 못했습니다.") \
    X(checkingSignInMessage, u"로그인 상태를 확인하고 있습니다.") \
    X(cannotReachSignInServerTitle, u"로그인 서버에 연결할 수 없습니다.") \
    X(checkConnectionMessage, u"인터넷 연결을 확인한 뒤 다시 시도해주세요.") \
    X(missingSignInConfigurationTitle, u"앱 빌드에 로그인 설정이 없습니다.") \
    X(reinstallBuildMessage, u"설정이 포함된 앱을 다시 설치해주세요.") \
    X(viewLocalFilesButton, u"로컬 자료 보기") \
    X(viewLocalFilesWithoutSignInButton, u"로그인 없이 로컬 자료 보기") \
    X(localModeDescription, u"로컬 자료는 확인할 수 있습니다. 새 PDF 생성은 로그인 후 사용할 수 있습니다.") \
    X(viewAccountInformationButton, u"계정 정보 보기") \
    X(confirmNewPasswordLabel, u"새 비밀번호 확인") \
    X(newPasswordsDoNotMatchMessage, u"새 비밀번호와 확인이 일치하지 않습니다.") \
    X(settingsLabel, u"설정") \
    X(backToSettingsButton, u"설정으로 돌아가기") \
    /* App information and updates */ \
    X(appInformationAndUpdatesTitle, u"앱 정보 및 업데이트 확인") \
    X(appInformationUpdatesMenu, u"앱 정보 · 업데이트") \
    X(checkForUpdatesButton, u"업데이트 확인") \
    X(checkingForUpdatesLabel, u"업데이트를 확인하는 중…") \
    X(unknownLabel, u"확인할 수 없음") \
    X(newVersionAvailableMessage, u"새 버전이 있습니다.") \
    X(latestVersionMessage, u"최신 버전입니다.") \
    X(noNewerPublicVersionMessage, u"현재 버전보다 새로운 공개 버전이 없습니다.") \
    X(publicReleasePreparingMessage, u"공개 버전을 준비 중입니다.") \
    X(macReleasePreparingLabel, u"Mac 배포 준비 중") \
    X(platformReleasePreparingMessage, u"이 운영체제의 배포를 준비 중입니다.") \
    X(updatesOnWindowsMessage, u"Windows 11에서 업데이트를 확인할 수 있습니다.") \
    X(canCheckPublicReleaseMessage, u"공개 버전을 확인할 수 있습니다.") \
    X(retryUpdateCheckMessage, u"업데이트 확인을 다시 시도해주세요.") \
    X(checkAgainShortlyMessage, u"잠시 후 다시 확인해주세요.") \
    X(updateCheckFailedMessage, u"업데이트를 확인할 수 없습니다. 잠시 후 다시 시도해주세요.") \
    X(updateInformationProblemMessage, u"업데이트 정보에 문제가 있습니다. 잠시 후 다시 시도해주세요.") \
    X(currentVersionUnknownMessage, u"현재 버전을 확인할 수 없습니다.") \
    X(cpuArchitectureUnknownMessage, u"앱의 CPU 종류를 확인할 수 없습니다.") \
    /* Appearance, language and the application name */ \
    X(appearanceLabel, u"화면 모드") \
    X(themeLabel, u"테마") \
    X(systemThemeLabel, u"자동(시스템 설정)") \
    X(lightModeLabel, u"라이트 모드") \
    X(darkModeLabel, u"다크 모드") \
    X(languageLabel, u"언어") \
    X(koreanLanguageName, u"한국어") \
    X(englishLanguageName, u"English") \
    X(simplifiedChineseLanguageName, u"简体中文") \
    X(traditionalChineseLanguageName, u"繁體中文") \
    X(japaneseLanguageName, u"日本語") \
    X(appName, u"dorvalink") \
    /* Workspace labels */ \
    X(nameLabel, u"이름") \
    X(chooseColorTitle, u"색상 선택") \
    X(colorWheelDescription, u"색상환, 방향으로 색상 선택, 중심에서 바깥쪽으로 채도 조절") \
    X(brightnessLabel, u"밝기") \
    X(systemDefaultFontLabel, u"시스템 기본 글꼴") \
    X(notSetLabel, u"미설정") \
    X(exportButton, u"내보내기") \
    /* Common buttons */ \
    X(okButton, u"확인") \
    X(cancelButton, u"취소") \
    X(closeButton, u"닫기") \
    X(continueButton, u"계속") \
    X(saveButton, u"저장") \
    X(openButton, u"열기") \
    X(tryAgainButton, u"다시 시도")
