
## media
media_buffered = Mis en mémoire tampon
media_buffered_unavailable = La mise en mémoire tampon n’est pas indiquée
media_clip = Extrait
media_clip_credit = Médias d’exemple créés pour cette galerie
media_clip_title = Extrait d’exemple
media_error = { $kind ->
    [invalid] Le média n’est pas valide ({ $operation }).
    [unsupported] Ce format n’est pas pris en charge ({ $operation }).
    [playback] La lecture a échoué ({ $operation }).
   *[command] La commande a échoué ({ $operation }).
}
media_error_title = Problème de lecture
media_load = Charger
media_mute = Couper le son
media_none = Rien n’est chargé
media_now_playing = Lecture en cours
media_pause = Pause
media_play = Lire
media_playback_section = Lecture
media_played = Lu
media_player_section = Lecteur
media_rate = Vitesse
media_readout_section = État
media_remote = { $command ->
    [play] Télécommande : lecture
    [pause] Télécommande : pause
    [toggle] Télécommande : lecture ou pause
    [stop] Télécommande : arrêt
    [next] Télécommande : suivant
    [previous] Télécommande : précédent
    [seek] Télécommande : déplacement
    [forward] Télécommande : avance
    [backward] Télécommande : retour
   *[none] Aucune commande à distance pour l’instant
}
media_remote_title = Commandes à distance
media_state = { $state ->
    [idle] Inactif
    [loading] Chargement
    [playing] Lecture
    [paused] En pause
    [ended] Terminé
   *[error] Erreur
}
media_stream_title = Radio Internet
media_system_note = Les commandes multimédias du bureau peuvent piloter ce lecteur.
media_system_section = Commandes du système
media_volume = Volume
media_volume_fixed = Le volume est réglé par le système
